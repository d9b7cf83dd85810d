#pragma once

#include "schedule/ScheduleTable.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace hdv {

/// A schedule as it travels between units: the twenty entries and the PC sync trim, in readable JSON.
///
///     {
///       "format": "hdvistrel-schedule",
///       "version": 1,
///       "syncTrimSeconds": 0,
///       "entries": [
///         {"entry": 1, "start": "06:00:00", "timeOn": "00:01:00", "repeat": "00:05:00", "end": "22:00:00",
///          "days": ["Monday", "Friday"], "logo": 2},
///         ...
///
/// Times are HH:MM:SS in 15-second steps ("off" for a start or end that is off), days are English day names,
/// the logo is a slot number or "off". Entries a file leaves out are off. syncTrimSeconds is the stored PC
/// sync adjustment (positive when the editor shows "sec Fast"); a file without it keeps the current one.
struct ScheduleFileContent {
    ScheduleTable table;
    std::optional<std::int32_t> syncAdjust;
};

/// Why a file was refused: the file (when read from one), the line (0 when the file itself could not be
/// read) and the reason.
struct ScheduleFileProblem {
    QString file;
    int line = 0;
    QString reason;
    /// "FILE: line 7: entry 3: ..."; the parts that are known.
    QString text() const;
};

/// The file's text for a table, every entry as it is, one entry a line.
QByteArray ScheduleToJson(const ScheduleTable& table, std::int32_t syncAdjust);

/// Reads and checks a schedule file's text: the form, the editor's ranges (start 00:00:00 to 23:59:45, end
/// to 24:00:00, on time and repeat to 02:00:00, all in 15-second steps), logos from 1 to slotLimit, known
/// day names, no unknown field, no entry twice. Either content or problem is set.
struct ScheduleFileRead {
    std::optional<ScheduleFileContent> content;
    ScheduleFileProblem problem;
};
ScheduleFileRead ScheduleFromJson(const QByteArray& text, int slotLimit);

/// The largest schedule file read; a full table takes about 4 KiB.
constexpr qint64 kScheduleFileLimit = 256 * 1024;

/// Reads the file (at most kScheduleFileLimit bytes, a regular file) and checks it as above.
ScheduleFileRead ReadScheduleFile(const QString& path, int slotLimit);

} // namespace hdv

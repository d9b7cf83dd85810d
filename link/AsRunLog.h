#pragma once

#include "core/time/Clock.h"
#include "link/TrafficDirection.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace hdv {

/// Which way bytes crossed the line.
/// The as-run traffic log: every byte sent to and received from the device, with the time to the
/// millisecond, the port and the direction, in one file a day ("2026-12-13.log") kept for a number of days.
///
/// Each line is "yyyy-MM-dd HH:mm:ss.zzz PORT > BYTES" for bytes sent and "... < BYTES" for bytes received,
/// the bytes in the visible form the terminal shows (printable ASCII as it is, "\\" and "\xNN" otherwise).
/// A pixel line of a logo download is summarised as "... PORT # pixel line N of COMMAND, B bytes,
/// CRC-16 XXXX": the line itself says nothing a person reads, and writing it out would multiply the log.
///
/// Recording only appends to a list in memory, so the caller's timer tick never waits for the disk: flush()
/// hands the list to a writer thread, which formats it and appends it to the day's file. A file that cannot
/// be written is told once in the log's life through the failure callback (on the caller's thread, at a
/// later flush); its lines are kept and written as soon as the folder can be written again.
///
/// A line that never pauses cannot fill the memory or the disk: a line shows at most kLineChars characters
/// of bytes and then "... N more bytes"; a day's file grows to its limit, then says once that logging paused
/// for the day; and when the writer falls behind by kHeldBytes, further records are only counted, and a
/// line says how many bytes went unlogged once it has caught up.
class AsRunLog {
public:
    AsRunLog(const Clock& clock, QString folder, int keepDays,
             std::function<void(const QString&)> tellFailure, qint64 dayLimitBytes = kDefaultDayLimitBytes);
    /// Writes everything recorded and stops the writer.
    ~AsRunLog();
    AsRunLog(const AsRunLog&) = delete;
    AsRunLog& operator=(const AsRunLog&) = delete;

    void record(TrafficDirection direction, const QString& port, const QByteArray& bytes);
    /// Something done to the device and who asked for it ("TAKE ON: sent (api 127.0.0.1:53122)"), logged
    /// as "... PORT * TEXT" among the bytes it caused.
    void action(const QString& port, const QString& text);
    /// The logo download is about to send this pixel line: when exactly these bytes are the next ones sent,
    /// they are summarised. `number` counts the lines of the download from 1.
    void pixelLineAhead(const QByteArray& command, int number, const QByteArray& line);

    /// Hands what was recorded to the writer and tells a failure the writer met; never waits for the disk.
    void flush();
    /// As flush(), then waits until the writer has written it (or failed to).
    void waitUntilWritten();

    QString folder() const { return m_folder; }
    int keepDays() const { return m_keepDays; }

    static constexpr int kDefaultKeepDays = 30;
    static constexpr int kMaxKeepDays = 3650;
    static constexpr qint64 kDefaultDayLimitBytes = 64 * 1024 * 1024;
    /// Characters of one line's byte text; the bytes past them are only counted.
    static constexpr qsizetype kLineChars = 4096;
    /// Recorded bytes not yet written beyond which records are only counted.
    static constexpr qint64 kHeldBytes = 16 * 1024 * 1024;
    /// What a day's file is called.
    static QString FileNameFor(QDate day);
    /// Deletes the daily files of the folder that are older than `keepDays` days before `today`.
    static void DeleteOldFiles(const QString& folder, QDate today, int keepDays);

    /// Unlogged: bytes the writer could not keep up with; Paused: the day's file reached its limit; Action:
    /// an action's text in bytes.
    enum class Kind { Sent, Received, PixelLine, Unlogged, Paused, Action };
    struct Record {
        QDateTime at;
        Kind kind = Kind::Sent;
        QString port;
        QByteArray bytes;
        QByteArray command; // of a pixel line
        int number = 0;     // of a pixel line
        qint64 more = 0;    // bytes past those kept; of Unlogged, the bytes; of Paused, the limit
    };
    /// One record as a line of the log, without its line break.
    static QString FormatLine(const Record& record);

private:
    struct Writer;
    void keep(Record record, qint64 bytes);

    const Clock& m_clock;
    QString m_folder;
    int m_keepDays;
    std::function<void(const QString&)> m_tellFailure;
    std::vector<Record> m_records;
    struct PixelLine {
        QByteArray command;
        int number = 0;
        QByteArray line;
    };
    std::optional<PixelLine> m_pixelLine;
    qint64 m_unlogged = 0;
    bool m_failureTold = false;
    std::unique_ptr<Writer> m_writer;
};

} // namespace hdv

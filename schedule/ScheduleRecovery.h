#pragma once

#include "schedule/ScheduleFile.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace hdv {

/// Keeps the schedule editor's unsaved changes in a file while they exist, so that a crash or a kill loses
/// at most the last moments of work. The file holds the table and the trim as a schedule file does, written
/// whole each time; it is removed once the table is the stored one again (SAVE, or changes undone).
class ScheduleRecovery {
public:
    /// An empty path keeps nothing (tests of other things, the command-line tool).
    explicit ScheduleRecovery(QString path);

    QString path() const { return m_path; }

    /// The schedule as stored (the text ScheduleToJson gives), known once the editor has first opened.
    void setStored(const QByteArray& text) { m_stored = text; }
    bool knowsStored() const { return m_stored.has_value(); }

    /// The editor's schedule now: kept in the file while it differs from the stored one, the file removed
    /// when it is the same. Writes only what changed. False (with lastError) when the file could not be
    /// written.
    bool track(const QByteArray& text);

    /// What an earlier run left: the changes, or why the file that was there cannot be used. Such a file is
    /// set aside (renamed to setAsidePath()) and never applied.
    struct Found {
        std::optional<ScheduleFileContent> content;
        QString problem;
    };
    Found find(int slotLimit);
    /// The operator chose not to restore them.
    void discard();

    QString setAsidePath() const { return m_path + QStringLiteral(".unreadable"); }
    QString lastError() const { return m_lastError; }

private:
    QString m_path;
    std::optional<QByteArray> m_stored;
    /// What the file holds as far as this program knows ("" for no file); unknown until first looked at.
    std::optional<QByteArray> m_written;
    QString m_lastError;
};

} // namespace hdv

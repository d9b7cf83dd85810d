/*
 * Keeps the editor's unsaved schedule in a recovery file and reads it back on the next start.
 * track compares each text with the one given to setStored and with m_written, this object's
 * picture of the file, so it touches the disk only when that picture would change. It does nothing
 * until setStored has been called. find and discard update m_written after touching the file, so a
 * later track knows whether a write is needed.
 */
#include "schedule/ScheduleRecovery.h"

#include "core/files/SmallFile.h"
#include "core/files/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hdv {

ScheduleRecovery::ScheduleRecovery(QString path) : m_path(std::move(path)) {}

bool ScheduleRecovery::track(const QByteArray& text) {
    if (m_path.isEmpty() || !m_stored)
        return true;
    // An empty wanted means no file: the text equals the stored schedule.
    const QByteArray wanted = text == *m_stored ? QByteArray() : text;
    if (m_written && *m_written == wanted)
        return true;
    if (wanted.isEmpty()) {
        QFile::remove(m_path);
        m_written = QByteArray();
        return true;
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QString error;
    if (!WriteWholeFile(m_path, wanted, error)) {
        m_lastError = error;
        // Unknown again, so the next track writes even the same text.
        m_written.reset();
        return false;
    }
    m_written = wanted;
    return true;
}

ScheduleRecovery::Found ScheduleRecovery::find(int slotLimit) {
    Found found;
    if (m_path.isEmpty())
        return found;
    const SmallFileRead read = ReadSmallFile(m_path, kScheduleFileLimit);
    if (read.status == SmallFileRead::Status::Missing) {
        m_written = QByteArray();
        return found;
    }
    ScheduleFileRead schedule;
    if (read.status == SmallFileRead::Status::Read) {
        schedule = ScheduleFromJson(read.bytes, slotLimit);
        schedule.problem.file = m_path;
    } else {
        schedule.problem.reason = read.error;
    }
    if (schedule.content) {
        found.content = schedule.content;
        m_written = read.bytes;
        return found;
    }
    // Kept for a person to look at, out of the way of the next changes.
    QFile::remove(setAsidePath());
    // When the rename fails the file is removed instead, so an unusable file does not stay in
    // place.
    if (!QFile::rename(m_path, setAsidePath()))
        QFile::remove(m_path);
    m_written = QByteArray();
    found.problem = schedule.problem.text();
    return found;
}

void ScheduleRecovery::discard() {
    if (m_path.isEmpty())
        return;
    QFile::remove(m_path);
    m_written = QByteArray();
}

} // namespace hdv

#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace hdv {

/// A small file the program reads whole (a schedule file, the slot records): what came of reading it.
struct SmallFileRead {
    enum class Status { Read, Missing, Unreadable, TooLarge };
    Status status = Status::Missing;
    QByteArray bytes;
    /// A sentence naming the file and the reason, unless Read.
    QString error;
};

/// Opens a regular file for reading. Anything else (a FIFO, a device, a folder) is refused without
/// waiting: opening a FIFO for reading blocks until a writer comes, which may be never. The check is made
/// on the opened file itself, so a file swapped after a look at its name cannot slip through.
bool OpenRegularFile(QFile& file, const QString& path);

/// Reads a regular file of at most `limit` bytes. Anything else (a folder, a FIFO, a device) reads as
/// Missing without waiting for it: a FIFO opened for reading would block until a writer comes.
SmallFileRead ReadSmallFile(const QString& path, qint64 limit);

} // namespace hdv

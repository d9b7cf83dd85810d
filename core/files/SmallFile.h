#pragma once

#include <QByteArray>
#include <QString>

namespace hdv {

/// A small file the program reads whole (a schedule file, the slot records): what came of reading it.
struct SmallFileRead {
    enum class Status { Read, Missing, Unreadable, TooLarge };
    Status status = Status::Missing;
    QByteArray bytes;
    /// A sentence naming the file and the reason, unless Read.
    QString error;
};

/// Reads a regular file of at most `limit` bytes. Anything else (a folder, a FIFO, a device) reads as
/// Missing without waiting for it: a FIFO opened for reading would block until a writer comes.
SmallFileRead ReadSmallFile(const QString& path, qint64 limit);

} // namespace hdv

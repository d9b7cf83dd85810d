#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace hdv {

/// Writes bytes as the whole new content of a file, or leaves the file as it was (or absent): the write
/// counts only when every write, the flush and the commit succeeded. On failure, error holds a sentence
/// for the operator naming the file and the reason. extraMode adds to the write-only open (e.g. Text).
///
/// Only a regular file is replaced; a symbolic link is followed and the file it leads to replaced, the link
/// kept. A device, a pipe or a socket is written through and stays what it is (a full device fails the
/// write); a folder is refused.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& error,
                    QIODevice::OpenMode extraMode = {});

} // namespace hdv

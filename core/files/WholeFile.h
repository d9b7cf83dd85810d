#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace hdv {

/// Writes bytes as the whole new content of a file, or leaves the file as it was (or absent): the write
/// counts only when every write, the flush and the commit succeeded. On failure, error holds a sentence
/// for the operator naming the file and the reason. extraMode adds to the write-only open (e.g. Text).
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& error,
                    QIODevice::OpenMode extraMode = {});

} // namespace hdv

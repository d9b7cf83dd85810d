#include "core/files/WholeFile.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

namespace hdv {
namespace {

/// What a path leads to once symbolic links are followed.
enum class Target { Missing, RegularFile, Folder, Other };

Target TargetOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return Target::Missing;
    if (S_ISREG(info.st_mode))
        return Target::RegularFile;
    return S_ISDIR(info.st_mode) ? Target::Folder : Target::Other;
}

QString Failure(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot write %1: %2").arg(path, reason);
}

/// A device, a pipe or a socket takes the bytes where it stands, as cp writes them: replacing it by a new
/// file would destroy a node the system or another program owns, and its reader would get nothing. The
/// path is opened as given, so that a link such as /dev/stdout reaches the descriptor it names.
bool WriteThrough(const QString& path, const QByteArray& bytes, QString& error,
                  QIODevice::OpenMode extraMode) {
    QFile file(path);
    // Unbuffered: each write meets the device's own answer (a full device refuses the first one).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | extraMode)) {
        error = Failure(path, file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        error = Failure(path, file.errorString());
        return false;
    }
    file.close();
    return true;
}

} // namespace

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& error,
                    QIODevice::OpenMode extraMode) {
    switch (TargetOf(path)) {
    case Target::Folder:
        error = Failure(path, QStringLiteral("it is a folder"));
        return false;
    case Target::Other:
        return WriteThrough(path, bytes, error, extraMode);
    case Target::Missing:
    case Target::RegularFile:
        break;
    }
    // A regular file (or none yet) is replaced whole. QSaveFile follows a symbolic link to its target and
    // replaces that, so the link stays a link.
    QSaveFile file(path);
    const auto fail = [&] {
        error = Failure(path, file.errorString());
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | extraMode))
        return fail();
    // The commit of Qt 6.4 succeeds even when its own final flush failed (a full disk), which would put
    // a truncated file in place of the old one: the flush is made and checked here first.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail();
    if (!file.commit()) {
        error = Failure(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace hdv

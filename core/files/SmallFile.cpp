#include "core/files/SmallFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace hdv {
namespace {

/// Missing: the reason names what is at the path instead of a file.
QString notAFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? QStringLiteral("%1 is not a regular file.").arg(path)
                         : QStringLiteral("%1: no such file.").arg(path);
}

} // namespace

bool OpenRegularFile(QFile& file, const QString& path) {
#ifdef Q_OS_UNIX
    // O_NONBLOCK lets a FIFO open at once instead of waiting for a writer; the fstat check then
    // refuses it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // On success the QFile owns the descriptor and closes it; on each failure here it is closed by
    // hand.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    // Here the check is made on the name before the open.
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
#endif
}

SmallFileRead ReadSmallFile(const QString& path, qint64 limit) {
    SmallFileRead result;
    // Anything that is not a regular file keeps the default Missing status.
    if (!QFileInfo(path).isFile()) {
        result.error = notAFile(path);
        return result;
    }
    QFile file;
    if (!OpenRegularFile(file, path)) {
        // errno is taken at once, before the QFileInfo calls below can change it. A path that
        // stopped being a file meanwhile still reads as Missing.
        const int cause = errno;
        if (!QFileInfo(path).isFile()) {
            result.error = notAFile(path);
            return result;
        }
        result.status = SmallFileRead::Status::Unreadable;
        result.error = QStringLiteral("Cannot read %1: %2").arg(path, qt_error_string(cause));
        return result;
    }
    // One byte more than allowed tells a file at the limit from a larger one, whatever its size claims.
    result.bytes = file.read(limit + 1);
    // With a limit of 4096, a 4097-byte file reads 4097 bytes and is refused, while a 4096-byte
    // file reads whole.
    if (result.bytes.size() > limit) {
        result.status = SmallFileRead::Status::TooLarge;
        result.error = QStringLiteral("%1 is larger than %2 bytes; it is not a file this program wrote.")
                           .arg(path)
                           .arg(limit);
        // Every failing result leaves bytes empty, so only Read carries content.
        result.bytes.clear();
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        result.status = SmallFileRead::Status::Unreadable;
        result.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        result.bytes.clear();
        return result;
    }
    result.status = SmallFileRead::Status::Read;
    return result;
}

} // namespace hdv

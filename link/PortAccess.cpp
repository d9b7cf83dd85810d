#include "link/PortAccess.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace hdv {

bool AccessDeniedTo(const QString& device) {
#ifdef Q_OS_UNIX
    return !device.isEmpty() && ::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0 &&
           errno == EACCES;
#else
    Q_UNUSED(device);
    return false;
#endif
}

QString PortAccessHint(const QString& device) {
    // On Debian the serial devices belong to the group dialout; a new membership counts from the next login.
    return QStringLiteral("No permission to open %1. To use serial ports, join the dialout group: "
                          "sudo adduser $USER dialout, then log in again.")
        .arg(device);
}

} // namespace hdv

/*
 * Maps port numbers to device names: an attached entry wins, otherwise the number becomes the
 * platform's device name by arithmetic. numberOf searches 1..16 through deviceFor, so attachDevice
 * reuses a number that already names the device and otherwise takes kAttachPort, replacing what
 * was attached there.
 */
#include "link/PortMap.h"

#include "link/PortAddress.h"

#include <QDir>

namespace hdv {

QString PortMap::deviceFor(int portNumber) const {
    if (const auto it = m_attached.constFind(portNumber); it != m_attached.constEnd())
        return *it;
    if (portNumber < kFirstPort || portNumber > kLastPort)
        return {};
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    // Four numbers per device family: 6 gives group 1, index 1, /dev/ttyUSB1; 13..16 fall in group
    // 3 and have no default device.
    const int index = (portNumber - 1) % 4;
    switch ((portNumber - 1) / 4) {
    case 0:
        return QStringLiteral("/dev/ttyS%1").arg(index);
    case 1:
        return QStringLiteral("/dev/ttyUSB%1").arg(index);
    case 2:
        return QStringLiteral("/dev/ttyACM%1").arg(index);
    default:
        return {};
    }
#endif
}

int PortMap::numberOf(const QString& devicePath) const {
    // Only 1..16 are searched, comparing the exact text; 0 means no number.
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        if (deviceFor(n) == devicePath)
            return n;
    }
    return 0;
}

void PortMap::attach(int portNumber, const QString& devicePath) {
    m_attached.insert(portNumber, devicePath);
}

int PortMap::attachDevice(const QString& deviceOrAddress) {
    // A path is compared in its plain form; a network port's text is no path and stays as written.
    const QString device =
        LooksLikeNetworkPort(deviceOrAddress) ? deviceOrAddress : QDir::cleanPath(deviceOrAddress);
    // A device already reachable by a number, attached or default, keeps it: off Windows,
    // /dev/ttyS0 comes back as 1.
    if (const int known = numberOf(device))
        return known;
    attach(kAttachPort, device);
    return kAttachPort;
}

int PortMap::attachTyped(const QString& text, QString& error) {
    // The text is only checked here; attachDevice gets it as typed, so a network address keeps its
    // scheme's letter case.
    return ParsePortAddress(text, error) ? attachDevice(text) : 0;
}

} // namespace hdv

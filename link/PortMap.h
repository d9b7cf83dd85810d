#pragma once

#include <QMap>
#include <QString>

namespace hdv {

/// The one place where port numbers become devices.
/// Windows: port n is COMn.
/// Elsewhere: 1-4 are /dev/ttyS0-3, 5-8 /dev/ttyUSB0-3, 9-12 /dev/ttyACM0-3, 13-16 are free; any device
/// path (a /dev/serial/by-id link, a pseudo-terminal) or network port can be attached to a number, which then
/// wins.
class PortMap {
public:
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 16;
    /// The number that a device given on the command line is attached to, unless it already has one.
    static constexpr int kAttachPort = 16;

    QString deviceFor(int portNumber) const;
    /// The number stands for a device or address given to it, not for the system's usual device.
    bool attached(int portNumber) const { return m_attached.contains(portNumber); }
    /// The number that already stands for this device path, or 0.
    int numberOf(const QString& devicePath) const;
    void attach(int portNumber, const QString& devicePath);
    /// Attaches a device path or a network port (tcp://HOST:PORT, rfc2217://HOST:PORT) at kAttachPort unless
    /// it already has a number; returns the number to use.
    int attachDevice(const QString& deviceOrAddress);
    /// As attachDevice for a typed text; 0, with the reason, when it is no device path or network port.
    int attachTyped(const QString& text, QString& error);

private:
    QMap<int, QString> m_attached;
};

} // namespace hdv

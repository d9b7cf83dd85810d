#include "link/QtSerialPortAdapter.h"

#include "link/PortAccess.h"

#include <QMetaObject>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace hdv {

QtSerialPortAdapter::QtSerialPortAdapter(const PortMap& ports, QObject* parent)
    : SerialPort(parent), m_ports(ports) {
    m_port.setReadBufferSize(kReadBufferBytes);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPort::readyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialPortAdapter::onError);
}

QtSerialPortAdapter::~QtSerialPortAdapter() {
    close();
}

PortOpenResult QtSerialPortAdapter::open(int portNumber) {
    close();
    const QString device = m_ports.deviceFor(portNumber);
    if (device.isEmpty()) {
        return {PortOpenError::InvalidPort, kInvalidPortError,
                QStringLiteral("No device is assigned to port %1").arg(portNumber)};
    }
    m_deviceName = device;
    m_port.setPortName(device);
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);

    m_opening = true;
    const bool opened = m_port.open(QIODevice::ReadWrite);
    m_opening = false;
    if (!opened) {
        PortOpenResult result;
        const QSerialPort::SerialPortError error = m_port.error();
        result.description = m_port.errorString();
        switch (error) {
        case QSerialPort::DeviceNotFoundError:
            // A path the operator gave (a pseudo-terminal that is gone, say) is named; a numbered port
            // without its device stays an invalid port number.
            result.errorNumber = kInvalidPortError;
            if (m_ports.attached(portNumber)) {
                result.error = PortOpenError::Missing;
                result.description = QStringLiteral("there is no device %1").arg(device);
            } else {
                result.error = PortOpenError::InvalidPort;
            }
            break;
        // Qt reports a port that another process holds (its lock file or an exclusive open) as a
        // permission problem, and so does the system for a device the user may not open.
        case QSerialPort::PermissionError:
            result.error = PortOpenError::PortInUse;
            result.errorNumber = kPortInUseError;
            if (AccessDeniedTo(device))
                Q_EMIT accessDenied(device);
            break;
        default:
            result.error = PortOpenError::Other;
            result.errorNumber = static_cast<int>(error);
            break;
        }
        if (result.description.isEmpty())
            result.description = QStringLiteral("Cannot open %1").arg(device);
        m_port.clearError();
        return result;
    }

    m_open = true;
    m_lost = false;
    m_port.clearError();
    applyLineControl(&QSerialPort::setDataTerminalReady, m_dtr);
    applyLineControl(&QSerialPort::setRequestToSend, m_rts);
    return {};
}

void QtSerialPortAdapter::close() {
    // Cleared first: whatever QSerialPort reports while letting go of the device is not a line event.
    m_open = false;
    const bool lost = m_lost;
    m_lost = false;
    // What is already queued (an end-of-image command at shut-down, say) still goes out, for a bounded time.
    if (m_port.isOpen() && !lost && m_port.bytesToWrite() > 0)
        m_port.waitForBytesWritten(kDrainOnCloseMs);
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
}

void QtSerialPortAdapter::setDtr(bool on) {
    m_dtr = on;
    applyLineControl(&QSerialPort::setDataTerminalReady, on);
}

void QtSerialPortAdapter::setRts(bool on) {
    m_rts = on;
    applyLineControl(&QSerialPort::setRequestToSend, on);
}

void QtSerialPortAdapter::applyLineControl(bool (QSerialPort::*set)(bool), bool on) {
    if (!m_open || m_lost)
        return;
    // A pseudo-terminal has no modem lines; Qt reports the refused ioctl as UnsupportedOperationError
    // (twice: it reads the lines before it sets them) and leaves the port's error set.
    m_settingLines = true;
    (m_port.*set)(on);
    m_settingLines = false;
    const QSerialPort::SerialPortError error = m_port.error();
    if (error != QSerialPort::NoError && error != QSerialPort::ResourceError)
        m_port.clearError();
}

qint64 QtSerialPortAdapter::bytesToWrite() const {
    return m_port.isOpen() ? m_port.bytesToWrite() : 0;
}

qint64 QtSerialPortAdapter::bytesAvailable() const {
    return m_port.isOpen() ? m_port.bytesAvailable() : 0;
}

bool QtSerialPortAdapter::write(const QByteArray& bytes) {
    if (!m_open || m_lost || !m_port.isOpen())
        return false;
    if (bytes.isEmpty())
        return true;
    return m_port.write(bytes) == bytes.size();
}

QByteArray QtSerialPortAdapter::readAll() {
    // QIODevice warns on every read of a closed device; a closed port simply has nothing waiting.
    if (!m_port.isOpen())
        return {};
    return m_port.readAll();
}

void QtSerialPortAdapter::purge() {
    if (m_port.isOpen())
        m_port.clear(QSerialPort::AllDirections);
}

void QtSerialPortAdapter::onError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || m_opening || !m_open || m_lost)
        return;
    if (m_settingLines && error != QSerialPort::ResourceError)
        return;

    const QString description = m_port.errorString();
    switch (error) {
    case QSerialPort::ResourceError:
        break;
    case QSerialPort::ReadError:
        // On a tty, a read that returns nothing after the descriptor signalled data is a hang-up (the
        // adapter was unplugged, the pseudo-terminal's master closed). Qt reports it as ReadError with a
        // stale errno and keeps its read notifier on, so it would repeat without end.
        if (lineHungUp())
            break;
        Q_EMIT eventOccurred(PortEvent::Other, description);
        return;
    case QSerialPort::WriteError:
        Q_EMIT eventOccurred(PortEvent::WriteFailed, description);
        return;
    default:
        Q_EMIT eventOccurred(PortEvent::Other, description);
        return;
    }

    m_lost = true;
    // Not closed right here: we are inside QSerialPort's own notifier, which close() deletes.
    QMetaObject::invokeMethod(this, &QtSerialPortAdapter::releaseLostDevice, Qt::QueuedConnection);
    Q_EMIT eventOccurred(PortEvent::ResourceLost,
                         error == QSerialPort::ResourceError
                             ? description
                             : QStringLiteral("The device %1 is no longer available").arg(m_deviceName));
}

void QtSerialPortAdapter::releaseLostDevice() {
    if (m_lost && m_port.isOpen())
        m_port.close();
}

bool QtSerialPortAdapter::lineHungUp() const {
#ifdef Q_OS_UNIX
    pollfd line{};
    line.fd = static_cast<int>(m_port.handle());
    if (line.fd < 0)
        return true;
    line.events = POLLIN;
    if (::poll(&line, 1, 0) < 0)
        return false;
    return (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    return false;
#endif
}

} // namespace hdv

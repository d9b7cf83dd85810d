#include "link/NetworkPort.h"

#include "link/QtSerialPortAdapter.h"

#include <QMetaObject>

namespace hdv {

NetworkPort::NetworkPort(const PortMap& ports, QObject* parent) : SerialPort(parent), m_ports(ports) {
    connect(&m_socket, &QTcpSocket::readyRead, this, &NetworkPort::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &NetworkPort::onSocketError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &NetworkPort::onDisconnected);
}

NetworkPort::~NetworkPort() {
    close();
}

PortOpenResult NetworkPort::open(int portNumber) {
    close();
    const QString text = m_ports.deviceFor(portNumber);
    QString error;
    const std::optional<PortAddress> address = ParsePortAddress(text, error);
    if (!address || !address->isNetwork()) {
        return {PortOpenError::InvalidPort, QtSerialPortAdapter::kInvalidPortError,
                address ? QStringLiteral("%1 is not a network port").arg(text) : error};
    }
    m_address = *address;
    m_socket.connectToHost(m_address.host, m_address.port);
    if (!m_socket.waitForConnected(kConnectWaitMs)) {
        const QAbstractSocket::SocketError socketError = m_socket.error();
        PortOpenResult result;
        result.description = QStringLiteral("%1: %2").arg(
            m_address.text(), socketError == QAbstractSocket::SocketTimeoutError
                                  ? QStringLiteral("no answer within %1 ms").arg(kConnectWaitMs)
                                  : m_socket.errorString());
        if (socketError == QAbstractSocket::HostNotFoundError) {
            result.error = PortOpenError::InvalidPort;
            result.errorNumber = QtSerialPortAdapter::kInvalidPortError;
        } else {
            result.error = PortOpenError::Other;
            result.errorNumber = static_cast<int>(socketError);
        }
        m_socket.abort();
        return result;
    }
    // Commands are a few bytes each and the device answers them one by one: no waiting to fill a segment.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    m_open = true;
    m_lost = false;
    m_received.clear();
    if (m_address.kind == PortAddress::Kind::Rfc2217) {
        m_telnet = TelnetCodec();
        m_telnet.setDtr(m_dtr);
        m_telnet.setRts(m_rts);
        sendToServer(m_telnet.start());
    }
    return {};
}

void NetworkPort::close() {
    // Cleared first: whatever the socket reports while letting go of the connection is not a line event.
    m_open = false;
    const bool lost = m_lost;
    m_lost = false;
    m_received.clear();
    if (m_socket.state() == QAbstractSocket::ConnectedState && !lost && m_socket.bytesToWrite() > 0)
        m_socket.waitForBytesWritten(kDrainOnCloseMs);
    m_socket.abort();
}

void NetworkPort::setDtr(bool on) {
    m_dtr = on;
    if (m_address.kind == PortAddress::Kind::Rfc2217 && m_open && !m_lost)
        sendToServer(m_telnet.setDtr(on));
}

void NetworkPort::setRts(bool on) {
    m_rts = on;
    if (m_address.kind == PortAddress::Kind::Rfc2217 && m_open && !m_lost)
        sendToServer(m_telnet.setRts(on));
}

bool NetworkPort::write(const QByteArray& bytes) {
    if (!m_open || m_lost || m_socket.state() != QAbstractSocket::ConnectedState)
        return false;
    if (bytes.isEmpty())
        return true;
    return sendToServer(m_address.kind == PortAddress::Kind::Rfc2217 ? TelnetCodec::encode(bytes) : bytes);
}

bool NetworkPort::sendToServer(const QByteArray& wire) {
    if (wire.isEmpty())
        return true;
    return m_socket.write(wire) == wire.size();
}

qint64 NetworkPort::bytesToWrite() const {
    return m_open ? m_socket.bytesToWrite() : 0;
}

QByteArray NetworkPort::readAll() {
    return std::exchange(m_received, QByteArray());
}

void NetworkPort::purge() {
    onReadyRead();
    m_received.clear();
}

void NetworkPort::onReadyRead() {
    if (!m_open || m_lost)
        return;
    const QByteArray chunk = m_socket.readAll();
    if (chunk.isEmpty())
        return;
    QByteArray data;
    if (m_address.kind == PortAddress::Kind::Rfc2217) {
        TelnetCodec::Decoded decoded = m_telnet.decode(chunk);
        sendToServer(decoded.answer);
        data = std::move(decoded.data);
    } else {
        data = chunk;
    }
    if (data.isEmpty())
        return;
    m_received += data;
    Q_EMIT readyRead();
}

void NetworkPort::onSocketError(QAbstractSocket::SocketError error) {
    if (!m_open || m_lost)
        return;
    if (error == QAbstractSocket::SocketTimeoutError)
        return; // a bounded wait ran out; the connection itself stands
    connectionDropped(error == QAbstractSocket::RemoteHostClosedError
                          ? QStringLiteral("%1 closed the connection").arg(m_address.text())
                          : QStringLiteral("%1: %2").arg(m_address.text(), m_socket.errorString()));
}

void NetworkPort::onDisconnected() {
    if (m_open && !m_lost)
        connectionDropped(QStringLiteral("%1 closed the connection").arg(m_address.text()));
}

void NetworkPort::connectionDropped(const QString& description) {
    // What the server sent before it closed is still the device's.
    onReadyRead();
    m_lost = true;
    // Not aborted right here: we are inside the socket's own signal.
    QMetaObject::invokeMethod(this, &NetworkPort::releaseLostConnection, Qt::QueuedConnection);
    Q_EMIT eventOccurred(PortEvent::ResourceLost, description);
}

void NetworkPort::releaseLostConnection() {
    if (m_lost)
        m_socket.abort();
}

} // namespace hdv

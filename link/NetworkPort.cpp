#include "link/NetworkPort.h"

#include "link/QtSerialPortAdapter.h"

#include <QMetaObject>

namespace hdv {
namespace {

bool SameServer(const PortAddress& a, const PortAddress& b) {
    return a.kind == b.kind && a.host.compare(b.host, Qt::CaseInsensitive) == 0 && a.port == b.port;
}

} // namespace

NetworkPort::NetworkPort(const PortMap& ports, QObject* parent) : SerialPort(parent), m_ports(ports) {
    m_socket.setReadBufferSize(kHeldBytes);
    connect(&m_socket, &QTcpSocket::readyRead, this, &NetworkPort::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &NetworkPort::onSocketError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &NetworkPort::onDisconnected);
    m_letGo.setSingleShot(true);
    connect(&m_letGo, &QTimer::timeout, this, &NetworkPort::release);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &NetworkPort::retryConnection);
}

NetworkPort::~NetworkPort() {
    close();
    release();
}

PortOpenResult NetworkPort::open(int portNumber) {
    const QString text = m_ports.deviceFor(portNumber);
    QString error;
    const std::optional<PortAddress> address = ParsePortAddress(text, error);
    if (m_kept && address && SameServer(*address, m_address) &&
        m_socket.state() == QAbstractSocket::ConnectedState) {
        // The connection let go of a moment ago is taken up again as it stands: its line settings hold, and
        // the program's DTR and RTS steps go over it.
        m_letGo.stop();
        onReadyRead(); // what arrived while closed goes
        m_kept = false;
        m_open = true;
        m_received.clear();
        if (m_socket.bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, &NetworkPort::onReadyRead, Qt::QueuedConnection);
        return {};
    }
    close();
    release();
    if (!address || !address->isNetwork()) {
        return {PortOpenError::InvalidPort, QtSerialPortAdapter::kInvalidPortError,
                address ? QStringLiteral("%1 is not a network port").arg(text) : error};
    }
    m_address = *address;
    // Resolved first, within its own bounded wait: the socket's wait for a connection would otherwise wait
    // on the system's resolver without a bound.
    QString unresolved;
    const std::optional<QHostAddress> host = m_lookup.resolve(m_address.host, kResolveWaitMs, unresolved);
    if (!host)
        return {PortOpenError::Missing, 0, unresolved};
    m_host = *host;
    PortOpenResult failure;
    if (!connectNow(failure))
        return failure;
    m_open = true;
    m_received.clear();
    // One window for a run of opens: the program's own closes and re-opens while a server keeps turning it
    // away must not extend it without end.
    if (m_retryUntil.hasExpired())
        m_retryUntil.setRemainingTime(m_retryWindowMs);
    startTelnet();
    return {};
}

bool NetworkPort::connectNow(PortOpenResult& failure) {
    m_socket.connectToHost(m_host, m_address.port);
    if (!m_socket.waitForConnected(kConnectWaitMs)) {
        const QAbstractSocket::SocketError socketError = m_socket.error();
        failure.description = QStringLiteral("%1: %2").arg(
            m_address.text(), socketError == QAbstractSocket::SocketTimeoutError
                                  ? QStringLiteral("no answer within %1 ms").arg(kConnectWaitMs)
                                  : m_socket.errorString());
        failure.error = PortOpenError::Other;
        failure.errorNumber = static_cast<int>(socketError);
        m_socket.abort();
        return false;
    }
    // Commands are a few bytes each and the device answers them one by one: no waiting to fill a segment.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    return true;
}

void NetworkPort::startTelnet() {
    if (m_address.kind != PortAddress::Kind::Rfc2217)
        return;
    m_telnet = TelnetCodec();
    m_telnet.setDtr(m_dtr);
    m_telnet.setRts(m_rts);
    sendToServer(m_telnet.start());
}

void NetworkPort::close() {
    // Cleared first: whatever the socket reports while letting go of the connection is not a line event.
    m_open = false;
    const bool lost = std::exchange(m_lost, false);
    m_received.clear();
    m_retry.stop();
    m_waitingToSend.clear();
    if (m_socket.state() != QAbstractSocket::ConnectedState || lost) {
        release();
        return;
    }
    if (m_socket.bytesToWrite() > 0)
        m_socket.waitForBytesWritten(kDrainOnCloseMs);
    // Kept for a moment: the program closes and re-opens its port while the link starts and before some
    // requests, and a terminal server still letting go of one connection may turn the next one away.
    m_kept = true;
    m_letGo.start(kKeepClosedMs);
    onReadyRead();
}

void NetworkPort::release() {
    m_letGo.stop();
    m_kept = false;
    m_socket.abort();
}

void NetworkPort::releaseLater() {
    // Not aborted right here: we may be inside the socket's own signal.
    m_kept = false;
    m_letGo.start(0);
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
    if (!m_open || m_lost)
        return false;
    if (bytes.isEmpty())
        return true;
    const QByteArray wire = m_address.kind == PortAddress::Kind::Rfc2217 ? TelnetCodec::encode(bytes) : bytes;
    if (m_retry.isActive()) {
        // Sent once the server takes the connection again.
        if (m_waitingToSend.size() + wire.size() > kHeldBytes)
            return false;
        m_waitingToSend += wire;
        return true;
    }
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return false;
    return sendToServer(wire);
}

bool NetworkPort::sendToServer(const QByteArray& wire) {
    if (wire.isEmpty())
        return true;
    return m_socket.write(wire) == wire.size();
}

qint64 NetworkPort::bytesToWrite() const {
    return m_open ? m_socket.bytesToWrite() + m_waitingToSend.size() : 0;
}

QByteArray NetworkPort::readAll() {
    QByteArray bytes = std::exchange(m_received, QByteArray());
    // What the socket kept back while the held bytes were full is taken on the next turn of the event loop,
    // so that a reader looping while bytes are available ends.
    if (m_open && !m_lost && m_socket.bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &NetworkPort::onReadyRead, Qt::QueuedConnection);
    return bytes;
}

void NetworkPort::purge() {
    // Everything the socket holds now goes, through the decoder (negotiation among it is still answered).
    do {
        m_received.clear();
    } while (pull() && m_socket.bytesAvailable() > 0);
    m_received.clear();
}

void NetworkPort::onReadyRead() {
    if (m_kept) {
        // Nobody reads a closed port: what arrives meanwhile is dropped, as a closed serial port drops it.
        while (pull() && !m_received.isEmpty())
            m_received.clear();
        return;
    }
    const qsizetype before = m_received.size();
    if (pull() && m_received.size() > before)
        Q_EMIT readyRead();
}

bool NetworkPort::pull() {
    if ((!m_open && !m_kept) || m_lost)
        return false;
    while (m_received.size() < kHeldBytes && m_socket.bytesAvailable() > 0) {
        const QByteArray chunk = m_socket.read(kHeldBytes - m_received.size());
        if (chunk.isEmpty())
            break;
        if (m_address.kind != PortAddress::Kind::Rfc2217) {
            m_received += chunk;
            continue;
        }
        TelnetCodec::Decoded decoded = m_telnet.decode(chunk);
        sendToServer(decoded.answer);
        m_received += decoded.data;
        if (m_telnet.negotiatesWithoutEnd()) {
            if (m_kept) {
                releaseLater();
                return false;
            }
            lineLost(QStringLiteral("%1 negotiates Telnet options without end; the connection was dropped")
                         .arg(m_address.text()));
            return false;
        }
    }
    return true;
}

void NetworkPort::onSocketError(QAbstractSocket::SocketError error) {
    if (error == QAbstractSocket::SocketTimeoutError)
        return; // a bounded wait ran out; the connection itself stands
    if (m_kept) {
        releaseLater();
        return;
    }
    if (!m_open || m_lost || m_retry.isActive())
        return;
    connectionDropped(error == QAbstractSocket::RemoteHostClosedError
                          ? QStringLiteral("%1 closed the connection").arg(m_address.text())
                          : QStringLiteral("%1: %2").arg(m_address.text(), m_socket.errorString()));
}

void NetworkPort::onDisconnected() {
    if (m_kept)
        releaseLater();
    else if (m_open && !m_lost && !m_retry.isActive())
        connectionDropped(QStringLiteral("%1 closed the connection").arg(m_address.text()));
}

void NetworkPort::connectionDropped(const QString& description) {
    if (m_lost)
        return;
    if (!m_retryUntil.hasExpired()) {
        // Turned away at once: a terminal server that still lets go of an earlier connection ("Port already
        // in use") says so and closes. Its words are not the device's; the connection is tried again.
        m_received.clear();
        m_lastDrop = description;
        m_retry.start(kRetryPauseMs);
        return;
    }
    // What the server sent before it closed is still the device's.
    onReadyRead();
    lineLost(description);
}

void NetworkPort::retryConnection() {
    if (!m_open)
        return;
    m_socket.abort();
    PortOpenResult failure;
    if (connectNow(failure)) {
        startTelnet();
        sendToServer(std::exchange(m_waitingToSend, QByteArray()));
        return;
    }
    if (m_retryUntil.hasExpired()) {
        m_waitingToSend.clear();
        lineLost(m_lastDrop);
        return;
    }
    m_retry.start(kRetryPauseMs);
}

void NetworkPort::lineLost(const QString& description) {
    if (m_lost)
        return;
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

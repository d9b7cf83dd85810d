/*
 * Wraps another port: every call goes to it, and the listener hears each write the port queued and
 * each non-empty read, with its direction and the number last passed to open. The inner port's
 * readyRead and eventOccurred are re-emitted as the tap's own.
 */
#include "link/TrafficTap.h"

namespace hdv {

TrafficTap::TrafficTap(SerialPort& inner, QObject* parent) : SerialPort(parent), m_inner(inner) {
    connect(&inner, &SerialPort::readyRead, this, &SerialPort::readyRead);
    connect(&inner, &SerialPort::eventOccurred, this, &SerialPort::eventOccurred);
}

PortOpenResult TrafficTap::open(int portNumber) {
    m_portNumber = portNumber;
    return m_inner.open(portNumber);
}

bool TrafficTap::write(const QByteArray& bytes) {
    // Bytes the port refused never reached the line.
    const bool queued = m_inner.write(bytes);
    if (queued && m_listener)
        m_listener(TrafficDirection::Sent, m_portNumber, bytes);
    return queued;
}

QByteArray TrafficTap::readAll() {
    QByteArray bytes = m_inner.readAll();
    if (!bytes.isEmpty() && m_listener)
        m_listener(TrafficDirection::Received, m_portNumber, bytes);
    return bytes;
}

} // namespace hdv

/*
 * A SerialPort that forwards every call to a wrapped port while counting successful opens, bytes
 * accepted for writing and bytes read, and calls the queuesDropped hook after each open, close and
 * purge.
 */
#include "support/CountingPort.h"

namespace hdv::test {

// Re-emitting the wrapped port's signals lets code connected to this wrapper hear its arrivals and
// port events.
CountingPort::CountingPort(SerialPort& port) : m_port(port) {
    connect(&m_port, &SerialPort::readyRead, this, &SerialPort::readyRead);
    connect(&m_port, &SerialPort::eventOccurred, this, &SerialPort::eventOccurred);
}

PortOpenResult CountingPort::open(int portNumber) {
    const PortOpenResult result = m_port.open(portNumber);
    if (result.ok())
        ++m_opens;
    // Called even when the open failed.
    dropped();
    return result;
}

void CountingPort::close() {
    m_port.close();
    dropped();
}

bool CountingPort::write(const QByteArray& bytes) {
    const bool queued = m_port.write(bytes);
    // Counted only when the wrapped port accepted the bytes.
    if (queued)
        m_written += bytes.size();
    return queued;
}

QByteArray CountingPort::readAll() {
    const QByteArray bytes = m_port.readAll();
    m_read += bytes.size();
    return bytes;
}

void CountingPort::purge() {
    m_port.purge();
    dropped();
}

void CountingPort::dropped() {
    if (queuesDropped)
        queuesDropped();
}

} // namespace hdv::test

/*
 * An in-memory serial port whose opens succeed only for numbers in present and not in busy. Writes
 * append to a log and notify onWrite. feed queues input only while open, and vanish simulates the
 * device disappearing.
 */
#include "support/FakeSerialPort.h"

namespace hdv::test {

PortOpenResult FakeSerialPort::open(int portNumber) {
    // Recorded before any check, so failed attempts show up too.
    openAttempts.append(portNumber);
    // Busy is checked first: a number in both sets fails as in use.
    if (busy.contains(portNumber))
        return {PortOpenError::PortInUse, 8005, QStringLiteral("Permission denied")};
    if (!present.contains(portNumber))
        return {PortOpenError::InvalidPort, 8002, QStringLiteral("No such file or directory")};
    m_open = true;
    lastOpened = portNumber;
    ++openCount;
    return {};
}

void FakeSerialPort::close() {
    // Only a close of an open port is counted. Pending input is dropped either way.
    if (m_open)
        ++closeCount;
    m_open = false;
    m_input.clear();
}

bool FakeSerialPort::write(const QByteArray& bytes) {
    if (!m_open || failWrites)
        return false;
    m_written += bytes;
    if (onWrite)
        onWrite(bytes);
    return true;
}

QByteArray FakeSerialPort::readAll() {
    QByteArray bytes;
    // The swap leaves the input empty, so each byte is read once.
    bytes.swap(m_input);
    return bytes;
}

void FakeSerialPort::purge() {
    ++purgeCount;
    m_input.clear();
}

void FakeSerialPort::feed(const QByteArray& bytes) {
    // Bytes fed to a closed port are dropped with no readyRead.
    if (!m_open)
        return;
    m_input += bytes;
    Q_EMIT readyRead();
}

void FakeSerialPort::vanish() {
    // The port stays open. Only re-opening that number fails, as an invalid port.
    present.remove(lastOpened);
    Q_EMIT eventOccurred(PortEvent::ResourceLost, QStringLiteral("Resource temporarily unavailable"));
}

} // namespace hdv::test

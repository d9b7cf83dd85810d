#pragma once

#include "link/SerialPort.h"

#include <functional>

namespace hdv::test {

/// A real port seen from outside: every call goes to the wrapped port, and the opens and the bytes that
/// passed each way are counted. Tests see from it whether the program re-opened the port, and the line
/// pump whether the bytes in flight have arrived.
class CountingPort final : public SerialPort {
public:
    explicit CountingPort(SerialPort& port);

    PortOpenResult open(int portNumber) override;
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    void setDtr(bool on) override { m_port.setDtr(on); }
    bool dtr() const override { return m_port.dtr(); }
    void setRts(bool on) override { m_port.setRts(on); }
    bool rts() const override { return m_port.rts(); }
    bool write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override { return m_port.bytesToWrite(); }
    qint64 bytesAvailable() const override { return m_port.bytesAvailable(); }
    QByteArray readAll() override;
    void purge() override;

    /// Successful opens since construction.
    int opens() const { return m_opens; }
    /// Bytes the port accepted for writing, and bytes read from it, since construction.
    qint64 written() const { return m_written; }
    qint64 read() const { return m_read; }
    /// Called after every open, close and purge: bytes in flight may have been dropped.
    std::function<void()> queuesDropped;

private:
    void dropped();

    SerialPort& m_port;
    int m_opens = 0;
    qint64 m_written = 0;
    qint64 m_read = 0;
};

} // namespace hdv::test

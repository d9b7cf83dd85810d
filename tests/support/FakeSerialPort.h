#pragma once

#include "link/SerialPort.h"

#include <QList>
#include <QSet>
#include <functional>

namespace hdv::test {

/// An in-memory serial port. Usage:
///   FakeSerialPort port; port.present = {1, 3, 7};   // which port numbers exist
///   port.feed("reply bytes");                       // bytes arriving from the device (emits readyRead)
///   port.written()                                  // everything written while open, in order
///   port.vanish();                                  // the device disappears while open
class FakeSerialPort final : public SerialPort {
public:
    PortOpenResult open(int portNumber) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    void setDtr(bool on) override { m_dtr = on; }
    bool dtr() const override { return m_dtr; }
    void setRts(bool on) override { m_rts = on; }
    bool rts() const override { return m_rts; }
    bool write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override { return 0; }
    qint64 bytesAvailable() const override { return m_input.size(); }
    QByteArray readAll() override;
    void purge() override;

    void feed(const QByteArray& bytes);
    void vanish();
    QByteArray written() const { return m_written; }
    void clearWritten() { m_written.clear(); }

    QSet<int> present; // port numbers that can be opened
    QSet<int> busy;    // port numbers in use by another process
    bool failWrites = false;
    /// Told of every write that went out (a scripted device listens here; it should answer later, on a tick).
    std::function<void(const QByteArray&)> onWrite;
    int openCount = 0;
    int closeCount = 0;
    int purgeCount = 0;
    int lastOpened = 0;
    QList<int> openAttempts;

private:
    bool m_open = false;
    bool m_dtr = false;
    bool m_rts = false;
    QByteArray m_input;
    QByteArray m_written;
};

} // namespace hdv::test

#pragma once

#include "link/NetworkPort.h"
#include "link/PortMap.h"
#include "link/QtSerialPortAdapter.h"
#include "link/SerialPort.h"

namespace hdv {

/// The program's port: on each open, what the port map gives for the number decides its kind, a serial
/// device (QtSerialPortAdapter) or a terminal server on the network (NetworkPort). DTR and RTS are
/// remembered across kinds; only the kind in use reports line events.
class AnyPort final : public SerialPort {
    Q_OBJECT
public:
    explicit AnyPort(const PortMap& ports, QObject* parent = nullptr);

    PortOpenResult open(int portNumber) override;
    void close() override { m_active->close(); }
    bool isOpen() const override { return m_active->isOpen(); }

    void setDtr(bool on) override;
    bool dtr() const override { return m_active->dtr(); }
    void setRts(bool on) override;
    bool rts() const override { return m_active->rts(); }

    bool write(const QByteArray& bytes) override { return m_active->write(bytes); }
    qint64 bytesToWrite() const override { return m_active->bytesToWrite(); }
    qint64 bytesAvailable() const override { return m_active->bytesAvailable(); }
    QByteArray readAll() override { return m_active->readAll(); }
    void purge() override { m_active->purge(); }

    QtSerialPortAdapter& serial() { return m_serial; }
    NetworkPort& network() { return m_network; }

Q_SIGNALS:
    /// As QtSerialPortAdapter::accessDenied.
    void accessDenied(const QString& device);

private:
    void forwardFrom(SerialPort& kind);

    const PortMap& m_ports;
    QtSerialPortAdapter m_serial;
    NetworkPort m_network;
    SerialPort* m_active = &m_serial;
};

} // namespace hdv

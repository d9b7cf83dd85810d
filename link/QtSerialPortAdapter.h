#pragma once

#include "link/PortMap.h"
#include "link/SerialPort.h"

#include <QSerialPort>

namespace hdv {

/// The program's serial port: a QSerialPort on the device that the port map gives for a number.
///
/// DTR and RTS are remembered and applied whenever the port is open; a device that rejects the
/// line-control request (a pseudo-terminal, some USB adapters) is used all the same, and the rejection
/// is neither an open failure nor an event.
///
/// When the device vanishes while open, ResourceLost is reported once. The port then counts as open
/// (as a serial control's does) until close(), but reads nothing and refuses writes; the underlying
/// handle is released at once, since Qt would otherwise keep reporting the hung-up line in a tight loop.
class QtSerialPortAdapter final : public SerialPort {
    Q_OBJECT
public:
    static constexpr int kInvalidPortError = 8002;
    static constexpr int kPortInUseError = 8005;

    explicit QtSerialPortAdapter(const PortMap& ports, QObject* parent = nullptr);
    /// How long a close waits for queued bytes to leave (about two kilobytes at 9600 baud).
    static constexpr int kDrainOnCloseMs = 2000;
    /// Bytes read ahead of the program: a minute of the line at 9600 baud. A device that sends faster than
    /// the program reads (or while the program does not read) waits in the system's own buffer, which drops
    /// what overflows, rather than in this process.
    static constexpr qint64 kReadBufferBytes = 64 * 1024;
    ~QtSerialPortAdapter() override;

    PortOpenResult open(int portNumber) override;
    void close() override;
    bool isOpen() const override { return m_open; }

    void setDtr(bool on) override;
    bool dtr() const override { return m_dtr; }
    void setRts(bool on) override;
    bool rts() const override { return m_rts; }

    bool write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override;
    qint64 bytesAvailable() const override;
    QByteArray readAll() override;
    void purge() override;

    /// The device path of the port that is open or was last opened.
    QString deviceName() const { return m_deviceName; }
    /// True between a lost device and the next close() or open().
    bool deviceLost() const { return m_lost; }

Q_SIGNALS:
    /// An open failed because the system refuses this user the device (see AccessDeniedTo), not because
    /// it is busy; the open's result reports it as a port in use all the same.
    void accessDenied(const QString& device);

private:
    void onError(QSerialPort::SerialPortError error);
    void applyLineControl(bool (QSerialPort::*set)(bool), bool on);
    void releaseLostDevice();
    bool lineHungUp() const;

    const PortMap& m_ports;
    QSerialPort m_port;
    QString m_deviceName;
    bool m_open = false;
    bool m_lost = false;
    bool m_dtr = false;
    bool m_rts = false;
    // While set, QSerialPort's errors belong to the call in progress, not to the line.
    bool m_opening = false;
    bool m_settingLines = false;
};

} // namespace hdv

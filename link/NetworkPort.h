#pragma once

#include "link/PortAddress.h"
#include "link/PortMap.h"
#include "link/SerialPort.h"
#include "link/TelnetCodec.h"

#include <QTcpSocket>

namespace hdv {

/// A serial line behind a terminal server: the port map gives a port number a network address,
/// tcp://HOST:PORT for a raw byte stream or rfc2217://HOST:PORT for Telnet with the COM-port control
/// (TelnetCodec), which also sets the server's line to 9600,N,8,1 and its DTR and RTS.
///
/// It behaves as the serial adapter does: open() connects (waiting a bounded time, so an open answers at
/// once, as a serial control's does), DTR and RTS are remembered and sent whenever the option is agreed, and
/// a server that drops the connection is reported once as ResourceLost, after which the port counts as
/// open but reads nothing and refuses writes until close(): the program's re-open loop takes over as for an
/// unplugged adapter. purge() drops what has arrived; bytes already handed to the network stay on their way.
class NetworkPort final : public SerialPort {
    Q_OBJECT
public:
    explicit NetworkPort(const PortMap& ports, QObject* parent = nullptr);
    ~NetworkPort() override;

    /// How long open() waits for the server to accept the connection.
    static constexpr int kConnectWaitMs = 1000;
    /// How long a close waits for queued bytes to leave.
    static constexpr int kDrainOnCloseMs = 2000;

    PortOpenResult open(int portNumber) override;
    void close() override;
    bool isOpen() const override { return m_open; }

    void setDtr(bool on) override;
    bool dtr() const override { return m_dtr; }
    void setRts(bool on) override;
    bool rts() const override { return m_rts; }

    bool write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override;
    qint64 bytesAvailable() const override { return m_received.size(); }
    QByteArray readAll() override;
    void purge() override;

    /// The address of the port that is open or was last opened.
    const PortAddress& address() const { return m_address; }
    /// True between a dropped connection and the next close() or open().
    bool connectionLost() const { return m_lost; }
    /// The COM-port option's state on an RFC 2217 connection.
    const TelnetCodec& telnet() const { return m_telnet; }

private:
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void connectionDropped(const QString& description);
    void releaseLostConnection();
    bool sendToServer(const QByteArray& wire);

    const PortMap& m_ports;
    QTcpSocket m_socket;
    PortAddress m_address;
    TelnetCodec m_telnet;
    QByteArray m_received;
    bool m_open = false;
    bool m_lost = false;
    bool m_dtr = false;
    bool m_rts = false;
};

} // namespace hdv

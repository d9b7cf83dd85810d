#pragma once

#include "link/HostLookup.h"
#include "link/PortAddress.h"
#include "link/PortMap.h"
#include "link/SerialPort.h"
#include "link/TelnetCodec.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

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
///
/// A server that sends without pause costs bounded memory: at most kHeldBytes wait here and as many in the
/// socket's own buffer; beyond that the port stops reading until the program has taken what waits, and the
/// network holds the server back. A Telnet server that negotiates without end is dropped as a lost line.
///
/// One connection serves the program across its closes and re-opens of the same port (at start-up, and
/// before some requests): a closed port keeps its connection for kKeepClosedMs, dropping what arrives, and
/// an open of the same server takes it up again. A terminal server turns a new connection away while it
/// still lets go of an earlier one (ser2net: "Port already in use", then it closes); a connection closed
/// within kRefusedRetryMs of the open is tried again until then, what the program writes meanwhile waiting.
class NetworkPort final : public SerialPort {
    Q_OBJECT
public:
    explicit NetworkPort(const PortMap& ports, QObject* parent = nullptr);
    ~NetworkPort() override;

    /// How long open() waits for the host name to resolve, and then for the server to accept the connection.
    static constexpr int kResolveWaitMs = 2000;
    static constexpr int kConnectWaitMs = 1000;
    /// How long a closed port keeps its connection for a re-open.
    static constexpr int kKeepClosedMs = 5000;
    /// How long after an open a connection the server closes is tried again, and the pause between tries.
    static constexpr int kRefusedRetryMs = 1500;
    static constexpr int kRetryPauseMs = 100;
    /// How long a close waits for queued bytes to leave.
    static constexpr int kDrainOnCloseMs = 2000;
    /// The device's bytes held for the program to read, and the socket's read buffer: far above any reply
    /// or a tick's worth of an upload stream at the line's speed.
    static constexpr qsizetype kHeldBytes = 64 * 1024;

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

    /// How long after an open a closed connection is tried again (kRefusedRetryMs unless set; 0: never).
    void setRetryWindow(int milliseconds) { m_retryWindowMs = milliseconds; }

    /// The address of the port that is open or was last opened.
    const PortAddress& address() const { return m_address; }
    /// True between a dropped connection and the next close() or open().
    bool connectionLost() const { return m_lost; }
    /// The COM-port option's state on an RFC 2217 connection.
    const TelnetCodec& telnet() const { return m_telnet; }

private:
    /// Connects to m_host within kConnectWaitMs; false with the failure filled in.
    bool connectNow(PortOpenResult& failure);
    void startTelnet();
    /// Lets go of the connection, kept or not.
    void release();
    void releaseLater();
    void retryConnection();
    void onReadyRead();
    /// Takes from the socket what the held bytes have room for; false when the connection was dropped.
    bool pull();
    void onSocketError(QAbstractSocket::SocketError error);
    void onDisconnected();
    /// The server let go: what it sent before still goes to the program, then the line counts as lost.
    void connectionDropped(const QString& description);
    void lineLost(const QString& description);
    void releaseLostConnection();
    bool sendToServer(const QByteArray& wire);

    const PortMap& m_ports;
    QTcpSocket m_socket;
    PortAddress m_address;
    TelnetCodec m_telnet;
    HostLookup m_lookup;
    QHostAddress m_host;
    QTimer m_letGo;
    QTimer m_retry;
    QDeadlineTimer m_retryUntil = QDeadlineTimer(0);
    int m_retryWindowMs = kRefusedRetryMs;
    QString m_lastDrop;
    QByteArray m_waitingToSend;
    bool m_kept = false; // closed, the connection kept for a re-open
    QByteArray m_received;
    bool m_open = false;
    bool m_lost = false;
    bool m_dtr = false;
    bool m_rts = false;
};

} // namespace hdv

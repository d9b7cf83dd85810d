#pragma once

#include "api/ApiMessage.h"

#include <QHash>
#include <QTcpServer>
#include <cstdint>
#include <memory>

class QTcpSocket;

namespace hdv {
class Clock;
class Timer;
class TimerService;
} // namespace hdv

namespace hdv::api {

/// The listening socket of the interface, with the bounds the HTTP server of Qt 6.4 does not keep itself: it
/// holds a request's bytes until the request is whole and has no limit of its own, so each connection reads
/// at most one request's worth ahead, all connections together a budget, and a request that comes too
/// slowly, or a connection left idle, is closed. A request past a bound is answered here, without the HTTP
/// server, and the connection closed once the client has had time to read the answer.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    struct Limits {
        int maxConnections = 32;
        /// One request, its head and body together.
        qint64 maxRequestBytes = 8 * 1024 * 1024 + 64 * 1024;
        /// What all connections together may hold of requests not yet whole.
        qint64 maxHeldBytes = 32 * 1024 * 1024;
        int requestTimeoutMs = 30000;
        int idleTimeoutMs = 120000;
        /// After a refusal: how long the client's further bytes are read and dropped before closing.
        int drainMs = 2000;
    };

    GuardedTcpServer(Limits limits, const Clock& clock, TimerService& timers, QObject* parent = nullptr);
    ~GuardedTcpServer() override;

    /// The HTTP server took a whole request from this connection: its bytes no longer count.
    void requestTaken(QTcpSocket* socket);
    /// The connection became a WebSocket: its bounds are the WebSocket server's from now on.
    void release(QTcpSocket* socket);
    int connectionCount() const { return int(m_connections.size()); }
    /// An answer as bytes on the line, for a refusal made before the HTTP server has a request.
    static QByteArray RawReply(const ApiReply& reply);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection {
        qint64 held = 0;
        std::int64_t firstByteMs = 0;
        std::int64_t lastActivityMs = 0;
        std::int64_t drainSinceMs = -1;
        qint64 drained = 0;
    };
    void bytesArrived(QTcpSocket* socket);
    void refuse(QTcpSocket* socket, const ApiReply& reply);
    void sweep();
    qint64 heldTotal() const;

    Limits m_limits;
    const Clock& m_clock;
    std::unique_ptr<Timer> m_sweep;
    QHash<QTcpSocket*, Connection> m_connections;
};

} // namespace hdv::api

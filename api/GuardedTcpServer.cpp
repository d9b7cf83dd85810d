/*
 * Stands in front of the HTTP server as its listening socket and bounds each connection before the
 * HTTP server reads from it. incomingConnection registers a socket with its counters and hands it
 * on. bytesArrived counts what arrives, and past a bound refuse answers directly and switches the
 * connection to draining. A one-second sweep closes drained, slow and idle connections.
 * requestTaken and release reset or end the counting from outside, and every socket's entry in
 * m_connections goes when the socket is destroyed.
 */
#include "api/GuardedTcpServer.h"

#include "core/time/Clock.h"
#include "core/time/TimerService.h"

#include <QJsonDocument>
#include <QTcpSocket>

namespace hdv::api {
namespace {

// After a refusal, a client that sends more than 16 MiB is cut off at once instead of waiting out
// the drain time.
constexpr qint64 kDrainLimit = 16 * 1024 * 1024;

// Only the statuses this class answers itself have their own phrase.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

} // namespace

GuardedTcpServer::GuardedTcpServer(Limits limits, const Clock& clock, TimerService& timers, QObject* parent)
    : QTcpServer(parent), m_limits(limits), m_clock(clock),
      m_sweep(timers.createTimer(QStringLiteral("tmrApiSweep"), 1000)) {
    m_sweep->setHandler([this] { sweep(); });
    m_sweep->setEnabled(true);
}

GuardedTcpServer::~GuardedTcpServer() = default;

QByteArray GuardedTcpServer::RawReply(const ApiReply& reply) {
    const QByteArray body = QJsonDocument(reply.body).toJson(QJsonDocument::Compact);
    // Connection: close, because a connection answered here is closed after the answer.
    return "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Past the limit the socket is answered 503 and never offered to the HTTP server.
    // disconnectFromHost waits for the answer to be written before it closes.
    if (m_connections.size() >= m_limits.maxConnections) {
        socket->write(RawReply(
            ErrorReply(503, code::TooManyConnections, QStringLiteral("Too many connections; try again."))));
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        return;
    }
    // The socket's buffer holds the request until it is whole: one request's worth is all it may read.
    socket->setReadBufferSize(m_limits.maxRequestBytes + 1);
    const std::int64_t now = m_clock.steadyMilliseconds();
    // drainSinceMs -1 means not draining.
    m_connections.insert(socket, Connection{0, now, now, -1, 0});
    // Connected before the HTTP server's own reader, so the bytes are counted before it reads them.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { bytesArrived(socket); });
    // The entry goes with the socket, so the table never keeps a deleted pointer.
    connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.remove(socket); });
    addPendingConnection(socket);
}

void GuardedTcpServer::bytesArrived(QTcpSocket* socket) {
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    Connection& c = *found;
    const std::int64_t now = m_clock.steadyMilliseconds();
    c.lastActivityMs = now;
    // Draining: bytes are read and thrown away.
    if (c.drainSinceMs >= 0) {
        c.drained += socket->readAll().size();
        if (c.drained > kDrainLimit)
            socket->abort();
        return;
    }
    // held at 0 means these bytes start a new request, whose timeout counts from here.
    if (c.held == 0)
        c.firstByteMs = now;
    c.held += socket->bytesAvailable();
    // The per-request bound is checked first, then the shared budget. The connection whose bytes
    // push the total of all held bytes past maxHeldBytes is the one refused, whatever the others
    // hold.
    if (c.held > m_limits.maxRequestBytes)
        refuse(
            socket,
            ErrorReply(413, code::PayloadTooLarge,
                       QStringLiteral("The request is larger than %1 bytes.").arg(m_limits.maxRequestBytes)));
    else if (heldTotal() > m_limits.maxHeldBytes)
        refuse(socket, ErrorReply(503, code::Busy,
                                  QStringLiteral("The interface holds too many large requests; try again.")));
}

void GuardedTcpServer::requestTaken(QTcpSocket* socket) {
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    // The next request's size and time count from zero.
    found->held = 0;
    found->lastActivityMs = m_clock.steadyMilliseconds();
}

void GuardedTcpServer::release(QTcpSocket* socket) {
    if (m_connections.remove(socket) == 0)
        return;
    // All of this server's connections on the socket go, including the destroyed handler, and its
    // read buffer is opened back to 64 KiB.
    disconnect(socket, nullptr, this, nullptr);
    socket->setReadBufferSize(64 * 1024);
}

void GuardedTcpServer::refuse(QTcpSocket* socket, const ApiReply& reply) {
    // refuse is only called for sockets found in the table, so operator[] returns the existing
    // entry.
    Connection& c = m_connections[socket];
    // The HTTP server reads no more of this connection: what it holds is dropped, the rest read and dropped.
    disconnect(socket, &QTcpSocket::readyRead, parent(), nullptr);
    // An open read transaction would keep the bytes; committing it lets readAll discard them.
    if (socket->isTransactionStarted())
        socket->commitTransaction();
    socket->readAll();
    socket->setReadBufferSize(64 * 1024);
    // held at 0 takes the connection out of the shared budget, and drainSinceMs switches
    // bytesArrived to draining and starts the sweep's drain clock.
    c.held = 0;
    c.drainSinceMs = m_clock.steadyMilliseconds();
    socket->write(RawReply(reply));
}

qint64 GuardedTcpServer::heldTotal() const {
    qint64 total = 0;
    for (const Connection& c : m_connections)
        total += c.held;
    return total;
}

void GuardedTcpServer::sweep() {
    const std::int64_t now = m_clock.steadyMilliseconds();
    // Keys and values are copied, so a change to the table during the loop does not disturb it.
    const QList<QTcpSocket*> sockets = m_connections.keys();
    for (QTcpSocket* socket : sockets) {
        const Connection c = m_connections.value(socket);
        if (c.drainSinceMs >= 0) {
            // For example, with drainMs 2000 a connection refused at 10000 ms is closed on the
            // first sweep at or after 12000 ms, up to about a second later.
            if (now - c.drainSinceMs >= m_limits.drainMs)
                socket->disconnectFromHost();
        } else if (c.held > 0 && now - c.firstByteMs >= m_limits.requestTimeoutMs) {
            // A request begun but not whole after requestTimeoutMs is answered 408, and 30000 ms
            // reads as 30 s.
            refuse(socket, ErrorReply(408, code::BadRequest,
                                      QStringLiteral("The request did not arrive whole within %1 s.")
                                          .arg(m_limits.requestTimeoutMs / 1000)));
        } else if (c.held == 0 && now - c.lastActivityMs >= m_limits.idleTimeoutMs) {
            socket->disconnectFromHost();
        }
    }
}

} // namespace hdv::api

/*
 * Receives each HTTP request from Qt's server and either refuses it through gate() or copies it
 * into an ApiRequest for StationApi, then writes the answers back. Each request gets a shared slot
 * queued on its connection in arrival order. The answer callback fills the slot, and flush()
 * writes slots from the front only while they are filled, so a quick later answer waits behind an
 * earlier one still waiting for the device. WebSocket upgrades pass the same gate and are either
 * handed over for the WebSocket server or refused through missingHandler(), which reads
 * m_refusedUpgrade set just before.
 */
#include "api/ApiServer.h"

#include "api/ApiToken.h"
#include "api/GuardedTcpServer.h"
#include "api/StationApi.h"
#include "core/time/Clock.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpSocket>
#include <utility>

namespace hdv::api {
namespace {

// Every other method collapses into Other.
ApiRequest::Method methodOf(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return ApiRequest::Method::Get;
    case QHttpServerRequest::Method::Post:
        return ApiRequest::Method::Post;
    case QHttpServerRequest::Method::Put:
        return ApiRequest::Method::Put;
    case QHttpServerRequest::Method::Delete:
        return ApiRequest::Method::Delete;
    default:
        return ApiRequest::Method::Other;
    }
}

/// Whether the client asked for the connection to end with this answer ("Connection: close"); the HTTP
/// server of Qt 6.4 would keep it open regardless, until the idle sweep.
bool wantsClose(const QHttpServerRequest& request) {
    // A header such as "keep-alive, Close" counts: each comma-separated option is trimmed and
    // compared without case.
    for (const QByteArray& option : request.value("connection").split(','))
        if (option.trimmed().compare("close", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString peerOf(const QTcpSocket& socket) {
    QHostAddress address = socket.peerAddress();
    bool mapped = false;
    const QHostAddress v4(address.toIPv4Address(&mapped));
    if (mapped)
        address = v4;
    return address.toString();
}

} // namespace

ApiServer::ApiServer(StationApi& api, ApiConfig config, QByteArray token, const Clock& clock,
                     TimerService& timers, QObject* parent)
    : QAbstractHttpServer(parent), m_api(api), m_config(std::move(config)), m_token(std::move(token)),
      m_clock(clock), m_rate(m_config.ratePerSecond),
      m_tcp(new GuardedTcpServer(GuardedTcpServer::Limits{}, clock, timers, this)) {}

ApiServer::~ApiServer() = default;

bool ApiServer::start(QString& error) {
    // The token check comes before listening, so a non-loopback address without a token never
    // opens a port.
    if (m_config.needsToken() && m_token.isEmpty()) {
        error =
            QStringLiteral("The interface listens beyond this machine only with a token, and there is none.");
        return false;
    }
    if (!m_tcp->listen(m_config.address, m_config.port)) {
        error = QStringLiteral("The interface cannot listen on %1 port %2: %3")
                    .arg(m_config.address.toString())
                    .arg(m_config.port)
                    .arg(m_tcp->errorString());
        return false;
    }
    // Qt's server is bound to the socket server only after listen succeeded.
    bind(m_tcp);
    return true;
}

quint16 ApiServer::port() const {
    return m_tcp->serverPort();
}

std::optional<ApiReply> ApiServer::gate(const QHttpServerRequest& request, const QString& peer) {
    // A page in a browser may send requests here (and on this machine's loopback too); the automation this
    // serves never sends an Origin.
    if (!request.value("origin").isEmpty())
        return ErrorReply(
            403, code::ForbiddenOrigin,
            QStringLiteral("Requests from web pages are not served (the request has an Origin)."));
    // Checks run in order: Origin (403), then the token (401), then the rate (429). A request
    // refused for its Origin or token never reaches the rate limiter.
    if (m_config.needsToken() && !BearerMatches(request.value("authorization"), m_token))
        return ErrorReply(401, code::Unauthorized,
                          QStringLiteral("This interface needs its token: \"Authorization: Bearer TOKEN\"."));
    std::int64_t retryMs = 0;
    if (!m_rate.admit(peer, m_clock.steadyMilliseconds(), &retryMs)) {
        ApiReply reply = ErrorReply(429, code::RateLimited,
                                    QStringLiteral("Too many requests from %1; at most %2 a second.")
                                        .arg(peer)
                                        .arg(m_config.ratePerSecond));
        // Rounded up to whole seconds and at least one: 1500 ms gives 2, and 0 ms gives 1.
        reply.retryAfterSeconds = int(std::max<std::int64_t>(1, (retryMs + 999) / 1000));
        return reply;
    }
    return std::nullopt;
}

bool ApiServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        // Accepted, the WebSocket server takes the socket and cuts every connection of its signals, so
        // nothing here may keep it; refused, missingHandler() answers with the refusal.
        m_refusedUpgrade = gate(request, peerOf(*socket));
        // An upgrade that passes the gate is still refused unless its path is the event stream's.
        if (!m_refusedUpgrade && request.url().path() != QLatin1String("/api/v1/events"))
            m_refusedUpgrade = ErrorReply(404, code::NotFound, QStringLiteral("No such event stream."));
        if (m_refusedUpgrade)
            return false;
        m_tcp->release(socket);
        return true;
    }
    m_tcp->requestTaken(socket);
    auto found = m_connections.find(socket);
    if (found == m_connections.end()) {
        // There is one Connection per socket, made on its first request and dropped when the
        // socket is destroyed.
        found = m_connections.insert(socket, Connection{socket, &request, {}});
        connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.remove(socket); });
    }
    const Slot slot = std::make_shared<std::optional<ApiReply>>();
    // The slot is queued before the request is handled, so its place in the order is fixed even if
    // the answer comes later.
    found->answers.push_back(QueuedAnswer{slot, wantsClose(request)});
    // If the socket is gone when a late answer comes, the reply is stored in the slot and nothing
    // is written.
    QPointer<QTcpSocket> guard(socket);
    auto answer = [this, guard, slot](const ApiReply& reply) {
        *slot = reply;
        if (guard)
            flush(guard);
    };

    const QString peer = peerOf(*socket);
    // A refused request is answered through the same queue, so it too waits behind earlier
    // answers.
    if (const std::optional<ApiReply> refused = gate(request, peer)) {
        answer(*refused);
        return true;
    }
    ApiRequest r;
    r.method = methodOf(request.method());
    r.path = request.url().path();
    r.query = request.query();
    r.body = request.body();
    r.contentType = request.value("content-type");
    r.client = peer + QLatin1Char(':') + QString::number(socket->peerPort());
    m_api.handle(r, answer);
    return true;
}

void ApiServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    // std::exchange consumes the upgrade refusal, so the next unmatched request gets the plain
    // 404.
    write(socket, request,
          std::exchange(m_refusedUpgrade, std::nullopt)
              .value_or(ErrorReply(404, code::NotFound, QStringLiteral("No such resource."))));
    if (wantsClose(request))
        socket->disconnectFromHost();
}

void ApiServer::flush(QTcpSocket* socket) {
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    // Only filled slots at the front go out; an empty slot holds back everything behind it.
    while (!found->answers.empty() && found->answers.front().reply->has_value()) {
        const QueuedAnswer answer = found->answers.front();
        found->answers.pop_front();
        write(socket, *found->request, **answer.reply);
        if (answer.closeAfter) {
            // What is written still goes out before the connection ends; nothing after it is answered.
            found->answers.clear();
            socket->disconnectFromHost();
            return;
        }
    }
}

void ApiServer::write(QTcpSocket* socket, const QHttpServerRequest& request, const ApiReply& reply) {
    // A socket that is no longer connected gets nothing written.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    const QByteArray body = QJsonDocument(reply.body).toJson(QJsonDocument::Compact);
    const auto status = QHttpServerResponder::StatusCode(reply.status);
    QHttpServerResponder responder = makeResponder(request, socket);
    // A 401 carries WWW-Authenticate: Bearer, and a positive retryAfterSeconds adds Retry-After.
    if (reply.status == 401)
        responder.write(body, {{"Content-Type", "application/json"}, {"WWW-Authenticate", "Bearer"}}, status);
    else if (reply.retryAfterSeconds > 0)
        responder.write(body,
                        {{"Content-Type", "application/json"},
                         {"Retry-After", QByteArray::number(reply.retryAfterSeconds)}},
                        status);
    else
        responder.write(body, {{"Content-Type", "application/json"}}, status);
}

} // namespace hdv::api

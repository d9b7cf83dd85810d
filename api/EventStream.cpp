/*
 * Pushes the program's changes to WebSocket clients of the event stream. The server's new
 * connections go through accept, which keeps a socket only once its first status message has gone
 * out. Each changed() of the program, its confirmed state or its link runs programChanged, which
 * sends the parts that differ from what was last sent and the log entries started since. broadcast
 * and send share one rule: a socket that cannot take a message is dropped at once.
 */
#include "api/EventStream.h"

#include "api/ApiToken.h"
#include "api/ResourceJson.h"
#include "api/StatusJson.h"
#include "app/program/DeviceStateJson.h"
#include "app/program/Vistrel.h"
#include "core/messages/MessageLog.h"
#include "link/ConfirmedState.h"
#include "link/LinkSession.h"

#include <QAbstractHttpServer>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QWebSocket>
#include <algorithm>

namespace hdv::api {
namespace {

QJsonObject typed(const char* type, QJsonObject body) {
    body.insert(QStringLiteral("type"), QLatin1String(type));
    return body;
}

} // namespace

// m_messagesSeen starts at the log's current count, so entries logged before the stream existed
// are never sent as new.
EventStream::EventStream(Vistrel& program, QAbstractHttpServer& server, ApiConfig config, QByteArray token,
                         QObject* parent)
    : QObject(parent), m_program(program), m_server(server), m_config(std::move(config)),
      m_token(std::move(token)), m_messagesSeen(program.messages().startedCount()) {
    // One signal may stand for several waiting connections, so every pending one is taken.
    connect(&server, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (m_server.hasPendingWebSocketConnections())
            accept(m_server.nextPendingWebSocketConnection());
    });
    // Every change of the program ends in changed(): the state, the link, the transfer, the log.
    connect(&program, &Vistrel::changed, this, &EventStream::programChanged);
    connect(&program.deviceState(), &ConfirmedState::changed, this, &EventStream::programChanged);
    connect(&program.link(), &LinkSession::stateChanged, this, &EventStream::programChanged);
}

EventStream::~EventStream() = default;

void EventStream::accept(std::unique_ptr<QWebSocket> socket) {
    if (!socket)
        return;
    QWebSocket& s = *socket;
    // Clients only listen: anything they send is small, and is dropped unread.
    s.setMaxAllowedIncomingFrameSize(4096);
    s.setMaxAllowedIncomingMessageSize(4096);
    auto refuse = [&s](const QString& why) { s.close(QWebSocketProtocol::CloseCodePolicyViolated, why); };
    // Checked in this order, and the first that fails names the close reason. Browsers put an
    // Origin on their requests, so a non-empty one keeps web pages out.
    if (s.requestUrl().path() != QLatin1String("/api/v1/events"))
        refuse(QStringLiteral("No such event stream."));
    else if (!s.origin().isEmpty())
        refuse(QStringLiteral("Requests from web pages are not served."));
    else if (m_config.needsToken() && !BearerMatches(s.request().rawHeader("Authorization"), m_token))
        refuse(QStringLiteral("This interface needs its token."));
    else if (int(m_clients.size()) >= kMaxClients)
        refuse(QStringLiteral("Too many event clients."));
    else if (send(s, typed("status", StatusJson(m_program)))) {
        QWebSocket* raw = socket.get();
        // The client is found by its pointer and deleted later, not at once, because this runs
        // inside the socket's own signal.
        connect(raw, &QWebSocket::disconnected, this, [this, raw] {
            const auto found = std::find_if(m_clients.begin(), m_clients.end(),
                                            [raw](const auto& client) { return client.get() == raw; });
            if (found != m_clients.end()) {
                found->release()->deleteLater();
                m_clients.erase(found);
            }
        });
        m_clients.push_back(std::move(socket));
        return;
    }
    // A refused socket goes once its close is through.
    QWebSocket* refused = socket.release();
    connect(refused, &QWebSocket::disconnected, refused, &QObject::deleteLater);
}

// With no clients only the log mark moves on, so a client that connects later is not sent the
// backlog as new messages.
void EventStream::programChanged() {
    if (m_clients.empty()) {
        m_messagesSeen = m_program.messages().startedCount();
        return;
    }
    const QJsonObject device = DeviceStateJson(m_program.deviceState());
    // Each part is compared with what was last sent, so a changed() about something else sends
    // nothing for this part.
    if (device != m_lastDevice) {
        m_lastDevice = device;
        broadcast(typed("state", QJsonObject{{QStringLiteral("device"), device}}));
    }
    const QJsonObject link = LinkJson(m_program);
    if (link != m_lastLink) {
        m_lastLink = link;
        broadcast(typed("link", QJsonObject{{QStringLiteral("link"), link}}));
    }
    const QJsonValue transfer = TransferJson(m_program);
    if (transfer != m_lastTransfer) {
        m_lastTransfer = transfer;
        broadcast(typed("transfer", QJsonObject{{QStringLiteral("transfer"), transfer}}));
    }
    const MessageLog& log = m_program.messages();
    // Counts the entries started since the last call, but never more than the log still holds. For
    // example, with 100 seen, 105 started and 200 held, fresh is 5 and entries 195 to 199 go out,
    // oldest first.
    const quint64 fresh =
        std::min<quint64>(log.startedCount() - m_messagesSeen, quint64(log.entries().size()));
    m_messagesSeen = log.startedCount();
    for (qsizetype i = log.entries().size() - qsizetype(fresh); i < log.entries().size(); ++i)
        broadcast(typed("message", MessageJson(log.entries()[i])));
}

void EventStream::broadcast(const QJsonObject& message) {
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        if (send(**it, message)) {
            ++it;
            continue;
        }
        // Dropped: its disconnected() must not find it again.
        QWebSocket* dropped = it->release();
        dropped->disconnect(this);
        dropped->abort();
        dropped->deleteLater();
        it = m_clients.erase(it);
    }
}

bool EventStream::send(QWebSocket& socket, const QJsonObject& message) {
    // A client whose unsent bytes pass 1 MiB gets nothing more, and the false return makes
    // broadcast drop it.
    if (socket.bytesToWrite() > kMaxUnsentBytes)
        return false;
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // false when the socket is no longer ready to read and write, which also counts as a failed
    // send.
    return socket.isValid();
}

} // namespace hdv::api

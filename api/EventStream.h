#pragma once

#include "api/ApiConfig.h"

#include <QJsonObject>
#include <QObject>
#include <memory>
#include <vector>

class QAbstractHttpServer;
class QWebSocket;

namespace hdv {
class Vistrel;
}

namespace hdv::api {

/// The live events of /api/v1/events (Qt WebSockets): a button panel's tally follows the device without
/// polling. A client gets the whole status when it connects, then every change of the confirmed state, of
/// the link and of the transfer in progress, and each new message-log entry, one JSON object a message with
/// its "type". Nothing the clients send is read. A client that does not keep up (its unsent messages pass
/// kMaxUnsentBytes) is dropped rather than held in memory.
class EventStream : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxClients = 32;
    static constexpr qint64 kMaxUnsentBytes = 1024 * 1024;

    /// token: what a client beyond loopback must send as its bearer token.
    EventStream(Vistrel& program, QAbstractHttpServer& server, ApiConfig config, QByteArray token,
                QObject* parent = nullptr);
    ~EventStream() override;
    int clientCount() const { return int(m_clients.size()); }

private:
    void accept(std::unique_ptr<QWebSocket> socket);
    void programChanged();
    void broadcast(const QJsonObject& message);
    static bool send(QWebSocket& socket, const QJsonObject& message);

    Vistrel& m_program;
    QAbstractHttpServer& m_server;
    ApiConfig m_config;
    QByteArray m_token;
    std::vector<std::unique_ptr<QWebSocket>> m_clients;
    QJsonObject m_lastDevice;
    QJsonObject m_lastLink;
    QJsonValue m_lastTransfer;
    quint64 m_messagesSeen = 0;
};

} // namespace hdv::api

#pragma once

#include "api/ApiConfig.h"
#include "api/ApiMessage.h"
#include "api/RateLimiter.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QPointer>
#include <deque>
#include <memory>
#include <optional>

class QTcpSocket;

namespace hdv {
class Clock;
class TimerService;
} // namespace hdv

namespace hdv::api {

class GuardedTcpServer;
class StationApi;

/// The interface over HTTP (Qt HTTP Server): it checks who asks (the token beyond loopback, no browser
/// pages, each client's rate) and hands the request to the station's API. Answers go out in the order their
/// requests came on a connection, even when an earlier one waits for the device.
class ApiServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    /// token: what a client must send as its bearer token; empty: none needed (loopback only).
    ApiServer(StationApi& api, ApiConfig config, QByteArray token, const Clock& clock, TimerService& timers,
              QObject* parent = nullptr);
    ~ApiServer() override;

    /// Starts listening; false, with the reason, when the address or port cannot be had.
    bool start(QString& error);
    quint16 port() const;
    const ApiConfig& config() const { return m_config; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    using Slot = std::shared_ptr<std::optional<ApiReply>>;
    struct QueuedAnswer {
        Slot reply;
        /// The request said "Connection: close": the connection ends once this answer is out.
        bool closeAfter = false;
    };
    struct Connection {
        QPointer<QTcpSocket> socket;
        const QHttpServerRequest* request = nullptr;
        std::deque<QueuedAnswer> answers;
    };
    /// Who may not ask, as the refusal; nothing when the request may go on.
    std::optional<ApiReply> gate(const QHttpServerRequest& request, const QString& peer);
    void flush(QTcpSocket* socket);
    void write(QTcpSocket* socket, const QHttpServerRequest& request, const ApiReply& reply);

    StationApi& m_api;
    ApiConfig m_config;
    QByteArray m_token;
    const Clock& m_clock;
    RateLimiter m_rate;
    GuardedTcpServer* m_tcp = nullptr;
    QHash<QTcpSocket*, Connection> m_connections;
    /// Why the WebSocket upgrade being handled is refused, for missingHandler() to answer.
    std::optional<ApiReply> m_refusedUpgrade;
};

} // namespace hdv::api

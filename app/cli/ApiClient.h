#pragma once

#include "app/program/RunningInstance.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QString>

namespace hdv {
class EventPump;
}

namespace hdv::cli {

/// Requests to a running program's automation interface, each waited for through the run's event pump (so
/// that on a fleet the waits take turns), each with a time-out and a limit on the answer's size.
class ApiClient {
public:
    /// The interface answers with small JSON objects; anything larger is no answer of it.
    static constexpr qint64 kLargestReply = 1024 * 1024;

    ApiClient(const RunningInstance& instance, EventPump& pump);

    /// Reads the token where the interface needs one. False with the reason.
    bool prepare(QString& error);

    struct Reply {
        /// The HTTP status; 0 when no answer came.
        int status = 0;
        QJsonObject body;
        /// Why no answer came, or why the answer was not read.
        QString failure;
        /// Nothing listens at the interface's address.
        bool unreachable = false;

        bool ok() const { return status >= 200 && status < 300; }
        QString errorCode() const;
        /// The program's own words for a refusal.
        QString errorMessage() const;
    };

    Reply get(const QString& path, int timeoutMs);
    Reply post(const QString& path, const QJsonObject& body, int timeoutMs);
    Reply put(const QString& path, const QByteArray& body, const QByteArray& contentType, int timeoutMs);
    Reply remove(const QString& path, int timeoutMs);

    /// Lets the event loop run for this long.
    void pause(int milliseconds);
    /// Where the requests go, for messages.
    QString where() const;

private:
    Reply send(const QByteArray& verb, const QString& path, const QByteArray& body,
               const QByteArray& contentType, int timeoutMs);

    RunningInstance m_instance;
    EventPump& m_pump;
    QByteArray m_token;
    QNetworkAccessManager m_network;
};

} // namespace hdv::cli

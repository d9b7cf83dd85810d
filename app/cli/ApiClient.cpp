/*
 * Client for a running program's HTTP interface. The base URL comes from the recorded instance,
 * and prepare optionally loads a bearer token. Each request runs synchronously, pumping events
 * until the reply finishes. A deadline and a size cap bound every reply, and each outcome becomes
 * a Reply holding either a status with a JSON object body or a failure text. prepare must succeed
 * before any request can carry the token; without it, no Authorization header is sent.
 */
#include "app/cli/ApiClient.h"

#include "core/time/TimerService.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace hdv::cli {

QString ApiClient::Reply::errorCode() const {
    // The result is empty when the body has no "error" object or that object has no "code".
    return body.value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toString();
}

QString ApiClient::Reply::errorMessage() const {
    const QString message =
        body.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    if (!message.isEmpty())
        return message;
    // The body's message comes first, then the transport failure, then a generic sentence. For
    // example, a 500 with neither gives "The running program answered 500."
    return failure.isEmpty() ? QStringLiteral("The running program answered %1.").arg(status) : failure;
}

ApiClient::ApiClient(const RunningInstance& instance, EventPump& pump) : m_instance(instance), m_pump(pump) {
    // The interface is on this machine or the station's network; a proxy has no business in between.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

bool ApiClient::prepare(QString& error) {
    // With no token file, the client runs without a token and reports success.
    if (m_instance.tokenFile.isEmpty())
        return true;
    const std::optional<QByteArray> token =
        ReadPrivateFile(m_instance.tokenFile, kLargestInstanceFile, error);
    if (!token)
        return false;
    m_token = token->trimmed();
    // The token goes into a single header line, so an empty or multi-line token is refused.
    // Surrounding whitespace has already been trimmed.
    if (m_token.isEmpty() || m_token.contains('\n') || m_token.contains('\r')) {
        error = QStringLiteral("%1 holds no token.").arg(m_instance.tokenFile);
        return false;
    }
    return true;
}

QString ApiClient::where() const {
    QHostAddress address(m_instance.address);
    // A program listening on every address is reached on this machine's own.
    if (address == QHostAddress::AnyIPv4 || address == QHostAddress::Any)
        address = QHostAddress(QHostAddress::LocalHost);
    else if (address == QHostAddress::AnyIPv6)
        address = QHostAddress(QHostAddress::LocalHostIPv6);
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    return QStringLiteral("http://%1:%2").arg(host).arg(m_instance.apiPort);
}

ApiClient::Reply ApiClient::get(const QString& path, int timeoutMs) {
    return send("GET", path, {}, {}, timeoutMs);
}

ApiClient::Reply ApiClient::post(const QString& path, const QJsonObject& body, int timeoutMs) {
    return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json",
                timeoutMs);
}

ApiClient::Reply ApiClient::put(const QString& path, const QByteArray& body, const QByteArray& contentType,
                                int timeoutMs) {
    return send("PUT", path, body, contentType, timeoutMs);
}

ApiClient::Reply ApiClient::remove(const QString& path, int timeoutMs) {
    return send("DELETE", path, {}, {}, timeoutMs);
}

void ApiClient::pause(int milliseconds) {
    // due is a local captured by reference. The loop keeps pumping until the single-shot sets it,
    // so the lambda never outlives it.
    bool due = false;
    QTimer::singleShot(milliseconds, [&due] { due = true; });
    while (!due)
        m_pump.pump();
}

ApiClient::Reply ApiClient::send(const QByteArray& verb, const QString& path, const QByteArray& body,
                                 const QByteArray& contentType, int timeoutMs) {
    QNetworkRequest request(QUrl(where() + QStringLiteral("/api/v1/") + path));
    // Redirects are not followed, so a 3xx comes back as its own status. The cache is bypassed, so
    // every reply comes from the program itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!m_token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_token);

    QNetworkReply* reply = m_network.sendCustomRequest(request, verb, body);
    Reply result;
    bool timedOut = false;
    bool tooLarge = false;
    bool finished = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    // The flags and the timer are locals captured by reference. This holds because the loop below
    // waits for finished, and an abort also leads to finished.
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        // Aborts as soon as either the bytes received or the announced total pass kLargestReply.
        if (received > kLargestReply || total > kLargestReply) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [&finished] { finished = true; });
    deadline.start(timeoutMs);
    while (!finished)
        m_pump.pump();
    deadline.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Timeout and size are checked first because their abort also leaves an error on the reply. A
    // refused connection is marked unreachable, and a missing status means the transport failed.
    if (timedOut) {
        result.failure =
            QStringLiteral("The running program did not answer within %1 s.").arg(timeoutMs / 1000.0);
    } else if (tooLarge) {
        result.failure =
            QStringLiteral("The running program's answer is larger than %1 bytes.").arg(kLargestReply);
    } else if (reply->error() == QNetworkReply::ConnectionRefusedError) {
        result.unreachable = true;
        result.failure = QStringLiteral("Nothing answers at %1.").arg(where());
    } else if (!status.isValid()) {
        result.failure =
            QStringLiteral("The running program at %1 did not answer: %2").arg(where(), reply->errorString());
    } else {
        result.status = status.toInt();
        // Reading one byte past the limit catches an oversized body that the progress check
        // missed. An oversized or non-object reply, including an empty body, becomes a failure
        // with status reset to 0.
        const QByteArray bytes = reply->read(kLargestReply + 1);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (bytes.size() > kLargestReply || !document.isObject()) {
            result.failure = QStringLiteral("The running program's answer is no JSON object.");
            result.status = 0;
        } else {
            result.body = document.object();
        }
    }
    // The reply is freed by a later pump of the event loop.
    reply->deleteLater();
    return result;
}

} // namespace hdv::cli

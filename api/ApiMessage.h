#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

namespace hdv::api {

/// One request to the automation interface, copied out of the HTTP server's own object so that it can be
/// answered after the server has moved on (a request that waits for the device).
struct ApiRequest {
    enum class Method { Get, Post, Put, Delete, Other };
    Method method = Method::Get;
    /// The path without its query: "/api/v1/take".
    QString path;
    QUrlQuery query;
    QByteArray body;
    /// The Content-Type header as sent, parameters and all.
    QByteArray contentType;
    /// Who asks, as the logs name them: "127.0.0.1:53122".
    QString client;
};

/// The answer: an HTTP status and a JSON object.
struct ApiReply {
    int status = 200;
    QJsonObject body;
    /// For 429: seconds until the client may ask again.
    int retryAfterSeconds = 0;
};

/// The stable codes of refusals: a client branches on these, never on the message.
namespace code {
inline constexpr char BadRequest[] = "bad_request";
inline constexpr char NotFound[] = "not_found";
inline constexpr char MethodNotAllowed[] = "method_not_allowed";
inline constexpr char Unauthorized[] = "unauthorized";
inline constexpr char ForbiddenOrigin[] = "forbidden_origin";
inline constexpr char PayloadTooLarge[] = "payload_too_large";
inline constexpr char UnsupportedMediaType[] = "unsupported_media_type";
inline constexpr char RateLimited[] = "rate_limited";
inline constexpr char TransferInProgress[] = "transfer_in_progress";
inline constexpr char LineHeld[] = "line_held";
inline constexpr char Busy[] = "busy";
inline constexpr char OperatorLock[] = "operator_lock";
inline constexpr char PanelLocked[] = "panel_locked";
inline constexpr char Refused[] = "refused";
inline constexpr char TooManyConnections[] = "too_many_connections";
inline constexpr char TransferEnded[] = "transfer_ended";
inline constexpr char StorageFailed[] = "storage_failed";
} // namespace code

/// {"error": {"code": "...", "message": "..."}} with the status.
ApiReply ErrorReply(int status, const char* code, const QString& message);

} // namespace hdv::api

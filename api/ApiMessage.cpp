/*
 * Builds the uniform error reply, {"error": {"code", "message"}}, with the given status and no
 * Retry-After.
 */
#include "api/ApiMessage.h"

namespace hdv::api {

ApiReply ErrorReply(int status, const char* code, const QString& message) {
    QJsonObject error;
    error.insert(QStringLiteral("code"), QLatin1String(code));
    error.insert(QStringLiteral("message"), message);
    return ApiReply{status, QJsonObject{{QStringLiteral("error"), error}}, 0};
}

} // namespace hdv::api

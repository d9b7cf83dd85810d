/*
 * Routes each request below the prefix to its resource and gives it exactly one answer. The body
 * size is checked first, then the prefix, then the name after the prefix picks a read-only
 * resource, an air command or a slot transfer. Air commands get the answer callback itself, so
 * they may answer after handle returns; every other branch answers before it returns. Each
 * resource checks its own method, and the read-only ones answer 405 to anything but GET.
 */
#include "api/StationApi.h"

#include "api/ResourceJson.h"
#include "api/StatusJson.h"
#include "app/program/Vistrel.h"

#include <QFile>
#include <QJsonDocument>

namespace hdv::api {
namespace {

bool isAirCommand(const QString& name) {
    // Only these exact names go to the air endpoint; a name with more after it, such as "take/2",
    // is not in the list and ends in the final 404.
    static const QStringList kAir{QStringLiteral("take"),      QStringLiteral("slot"),
                                  QStringLiteral("fade"),      QStringLiteral("mix"),
                                  QStringLiteral("intensity"), QStringLiteral("position")};
    return kAir.contains(name);
}

// Any method but GET gets 405 without calling the builder.
ApiReply onlyGet(const ApiRequest& request, const std::function<ApiReply()>& get) {
    if (request.method != ApiRequest::Method::Get)
        return ErrorReply(405, code::MethodNotAllowed, QStringLiteral("Use GET."));
    return get();
}

} // namespace

StationApi::StationApi(Vistrel& program, TimerService& timers, QString logoFolder, QObject* parent)
    : QObject(parent), m_program(program), m_air(program, timers), m_slots(program, std::move(logoFolder)) {}

QJsonObject StationApi::OpenApiDocument() {
    // Read once from the Qt resource and kept in a static. If the file cannot be opened or does
    // not hold a JSON object, every later call returns an empty object.
    static const QJsonObject document = [] {
        QFile file(QStringLiteral(":/api/openapi.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }();
    return document;
}

qsizetype StationApi::BodyLimit(const QString& path) {
    // Paths under slots/ allow 8 MiB, and every other path allows 64 KiB. For example,
    // "/api/v1/slots/3" allows 8388608 bytes and "/api/v1/status" allows 65536. A path outside the
    // prefix also gets the smaller limit.
    return path.startsWith(QLatin1String(kPrefix) + QStringLiteral("slots/")) ? kMaxPicture : kMaxBody;
}

void StationApi::handle(const ApiRequest& request, const Answer& answer) {
    // The size is checked before the prefix, so an oversized body to an unknown path gets 413
    // rather than 404.
    if (request.body.size() > BodyLimit(request.path))
        return answer(
            ErrorReply(413, code::PayloadTooLarge,
                       QStringLiteral("The body is larger than %1 bytes.").arg(BodyLimit(request.path))));
    if (!request.path.startsWith(QLatin1String(kPrefix)))
        return answer(
            ErrorReply(404, code::NotFound, QStringLiteral("No such resource: %1").arg(request.path)));
    // sizeof counts the terminating NUL, so subtracting one gives the prefix length of 8. For
    // example, "/api/v1/slots/4" becomes "slots/4".
    const QString name = request.path.mid(qsizetype(sizeof(kPrefix)) - 1);
    if (name == QLatin1String("health"))
        return answer(onlyGet(request, [] {
            return ApiReply{200, QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}}, 0};
        }));
    if (name == QLatin1String("status"))
        return answer(onlyGet(request, [this] { return ApiReply{200, StatusJson(m_program), 0}; }));
    if (isAirCommand(name))
        return m_air.handle(name, request, answer);
    if (name == QLatin1String("slots"))
        return answer(onlyGet(request, [this] { return ApiReply{200, SlotsJson(m_program), 0}; }));
    if (name.startsWith(QLatin1String("slots/")))
        return answer(m_slots.put(name.mid(6), request));
    if (name.startsWith(QLatin1String("transfers/"))) {
        // mid(10) drops "transfers/". DELETE cancels the transfer, and any other method goes
        // through the GET-only check.
        const QString id = name.mid(10);
        if (request.method == ApiRequest::Method::Delete)
            return answer(m_slots.cancel(id, request.client));
        // Capturing id by reference is sound because onlyGet calls the lambda before this
        // statement ends.
        return answer(onlyGet(request, [this, &id] { return m_slots.get(id); }));
    }
    if (name == QLatin1String("schedule"))
        return answer(onlyGet(request, [this] { return ApiReply{200, ScheduleJson(m_program), 0}; }));
    if (name == QLatin1String("log"))
        return answer(onlyGet(request, [this, &request] { return LogReply(m_program, request.query); }));
    if (name == QLatin1String("openapi.json"))
        return answer(onlyGet(request, [] { return ApiReply{200, OpenApiDocument(), 0}; }));
    return answer(ErrorReply(404, code::NotFound, QStringLiteral("No such resource: %1").arg(request.path)));
}

} // namespace hdv::api

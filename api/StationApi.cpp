#include "api/StationApi.h"

#include "api/StatusJson.h"
#include "app/program/Vistrel.h"

namespace hdv::api {
namespace {

bool isAirCommand(const QString& name) {
    static const QStringList kAir{QStringLiteral("take"),      QStringLiteral("slot"),
                                  QStringLiteral("fade"),      QStringLiteral("mix"),
                                  QStringLiteral("intensity"), QStringLiteral("position")};
    return kAir.contains(name);
}

ApiReply onlyGet(const ApiRequest& request, const std::function<ApiReply()>& get) {
    if (request.method != ApiRequest::Method::Get)
        return ErrorReply(405, code::MethodNotAllowed, QStringLiteral("Use GET."));
    return get();
}

} // namespace

StationApi::StationApi(Vistrel& program, TimerService& timers, QObject* parent)
    : QObject(parent), m_program(program), m_air(program, timers) {}

qsizetype StationApi::BodyLimit(const QString& path) {
    return path.startsWith(QLatin1String(kPrefix) + QStringLiteral("slots/")) ? kMaxPicture : kMaxBody;
}

void StationApi::handle(const ApiRequest& request, const Answer& answer) {
    if (request.body.size() > BodyLimit(request.path))
        return answer(
            ErrorReply(413, code::PayloadTooLarge,
                       QStringLiteral("The body is larger than %1 bytes.").arg(BodyLimit(request.path))));
    if (!request.path.startsWith(QLatin1String(kPrefix)))
        return answer(
            ErrorReply(404, code::NotFound, QStringLiteral("No such resource: %1").arg(request.path)));
    const QString name = request.path.mid(qsizetype(sizeof(kPrefix)) - 1);
    if (name == QLatin1String("health"))
        return answer(onlyGet(request, [] {
            return ApiReply{200, QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}}, 0};
        }));
    if (name == QLatin1String("status"))
        return answer(onlyGet(request, [this] { return ApiReply{200, StatusJson(m_program), 0}; }));
    if (isAirCommand(name))
        return m_air.handle(name, request, answer);
    return answer(ErrorReply(404, code::NotFound, QStringLiteral("No such resource: %1").arg(request.path)));
}

} // namespace hdv::api

#pragma once

#include "api/AirEndpoint.h"
#include "api/ApiMessage.h"
#include "api/SlotTransfers.h"

#include <QObject>
#include <functional>

namespace hdv {
class TimerService;
class Vistrel;
} // namespace hdv

namespace hdv::api {

/// The automation interface's requests below /api/v1, without HTTP: each request gets exactly one answer,
/// at once or (a request that waits for the device) later. The HTTP server, the fuzz target and the tests
/// all come in here.
class StationApi : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(const ApiReply&)>;
    static constexpr char kPrefix[] = "/api/v1/";
    /// The largest body of a request other than a picture.
    static constexpr qsizetype kMaxBody = 64 * 1024;
    /// The largest picture.
    static constexpr qsizetype kMaxPicture = 8 * 1024 * 1024;

    /// logoFolder: where the logos clients send are kept.
    StationApi(Vistrel& program, TimerService& timers, QString logoFolder, QObject* parent = nullptr);

    void handle(const ApiRequest& request, const Answer& answer);
    /// The largest body a request to this path may carry.
    static qsizetype BodyLimit(const QString& path);
    /// The interface described in OpenAPI 3 (the same file as docs/openapi.json).
    static QJsonObject OpenApiDocument();

    Vistrel& program() { return m_program; }

private:
    Vistrel& m_program;
    AirEndpoint m_air;
    SlotTransfers m_slots;
};

} // namespace hdv::api

#pragma once

#include "api/ApiConfig.h"

#include <memory>

namespace hdv {
class Clock;
class TimerService;
class Vistrel;
} // namespace hdv

namespace hdv::api {

class ApiServer;
class EventStream;
class StationApi;

/// The automation interface on a running program (window or headless): the station's API, its HTTP
/// server and the live events, started once the program has loaded.
class ApiService {
public:
    ApiService(Vistrel& program, ApiConfig config, const Clock& clock, TimerService& timers);
    ~ApiService();

    /// Listens as configured, with the token made or read first where the address needs one. False, with
    /// the reason, when it cannot.
    bool start(QString& error);
    quint16 port() const;
    StationApi& api() { return *m_api; }

private:
    Vistrel& m_program;
    ApiConfig m_config;
    const Clock& m_clock;
    TimerService& m_timers;
    std::unique_ptr<StationApi> m_api;
    std::unique_ptr<ApiServer> m_server;
    std::unique_ptr<EventStream> m_events;
};

} // namespace hdv::api

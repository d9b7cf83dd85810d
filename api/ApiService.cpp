/*
 * Owns the station's API, its HTTP server and the event stream. start() reads or makes the token
 * only for a non-loopback address, then builds the server, and makes the event stream only once
 * listening succeeded. On failure the server is dropped, so port() reports 0.
 */
#include "api/ApiService.h"

#include "api/ApiServer.h"
#include "api/ApiToken.h"
#include "api/EventStream.h"
#include "api/StationApi.h"

namespace hdv::api {

ApiService::ApiService(Vistrel& program, ApiConfig config, const Clock& clock, TimerService& timers)
    : m_program(program), m_config(std::move(config)), m_clock(clock), m_timers(timers),
      m_api(std::make_unique<StationApi>(program, timers, m_config.logoFolder)) {}

ApiService::~ApiService() = default;

bool ApiService::start(QString& error) {
    QByteArray token;
    if (m_config.needsToken()) {
        token = LoadOrCreateToken(m_config.tokenFile, error);
        if (token.isEmpty())
            return false;
    }
    m_server = std::make_unique<ApiServer>(*m_api, m_config, token, m_clock, m_timers);
    if (m_server->start(error)) {
        m_events = std::make_unique<EventStream>(m_program, *m_server, m_config, token);
        return true;
    }
    m_server.reset();
    return false;
}

quint16 ApiService::port() const {
    return m_server ? m_server->port() : 0;
}

} // namespace hdv::api

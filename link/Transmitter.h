#pragma once

#include "core/form/MainForm.h"
#include "core/state/SharedState.h"
#include "link/ErrorFrame.h"
#include "link/LinkSession.h"
#include "link/SerialPort.h"

#include <functional>

namespace hdv {

/// The single path by which anything is written to the line: the text goes out byte for byte, unframed.
class Transmitter {
public:
    Transmitter(SharedState& state, LinkSession& session, LinkStatusForm& link, WindowState& window,
                SerialPort& port, ErrorFrame& errors, std::function<void()> startCom)
        : m_state(state), m_session(session), m_link(link), m_window(window), m_port(port), m_errors(errors),
          m_startCom(std::move(startCom)) {}

    void SendCom(const QByteArray& text);

    /// Receives every text sent while the terminal is open.
    void setEcho(std::function<void(const QByteArray&)> echo) { m_echo = std::move(echo); }

private:
    SharedState& m_state;
    LinkSession& m_session;
    LinkStatusForm& m_link;
    WindowState& m_window;
    SerialPort& m_port;
    ErrorFrame& m_errors;
    std::function<void()> m_startCom;
    std::function<void(const QByteArray&)> m_echo;
};

} // namespace hdv

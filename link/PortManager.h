#pragma once

#include "core/form/MainForm.h"
#include "core/settings/Settings.h"
#include "core/state/SharedState.h"
#include "core/time/TimerService.h"
#include "link/CommandRequests.h"
#include "link/ErrorFrame.h"
#include "link/LinkSession.h"
#include "link/SerialPort.h"

namespace hdv {

/// Finds the ports, opens the chosen one, tells the link session what became of it and keeps re-opening the
/// port until the link is initialised; supervises the link when the device stops answering.
class PortManager {
public:
    PortManager(SharedState& state, LinkSession& session, MenuBarForm& menus, LinkStatusForm& link,
                SerialPort& port, ErrorFrame& errors, Settings& settings, Timer& tmrComInit,
                CommandRequests& commands);

    void ListComPorts();
    void StartCom();
    void mnuCOMsel_Click(int index);
    void mnuCOM_begin_Click();
    /// Makes a typed port (already attached as this number) the port, as choosing an entry does; the text
    /// is remembered in its own key and ComPort stays as it is.
    void useOtherPort(int portNumber, const QString& text);
    void txtCom_Change();
    void tmrComInit_Timer();

    /// Tick duty while the link is not ready: re-open the port every 41 ticks.
    void reopenCountdownTick();
    /// Tick duty: count ticks since the last reply and act at 20 s and 30 s of silence.
    void supervisionTick();
    /// A complete reply arrived.
    void replyReceived() { m_ticksSinceReply = 0; }
    /// The device vanished or the line failed while open.
    void portLost(const QString& description);

    int ticksSinceReply() const { return m_ticksSinceReply; }
    int reopenCountdown() const { return m_reopenCountdown; }

    static constexpr int kFirstProbe = 1;
    static constexpr int kLastProbe = 16;
    static constexpr int kMenuEntries = 12;
    static constexpr int kInitTicks = 20;
    /// Silence, in ticks, after which the link counts as not answering, and after which the port is closed.
    static constexpr int kNoReplyTicks = 800;
    static constexpr int kCloseTicks = 1200;
    static constexpr int kTicksPerSecond = 40;

private:
    void reportOpenFailure(const PortOpenResult& result, const QString& step);
    void uncheckAllPorts();

    SharedState& m_state;
    LinkSession& m_session;
    MenuBarForm& m_menus;
    LinkStatusForm& m_link;
    SerialPort& m_port;
    ErrorFrame& m_errors;
    Settings& m_settings;
    Timer& m_tmrComInit;
    CommandRequests& m_commands;

    int m_initCounter = 0;
    int m_reopenCountdown = 0;
    int m_ticksSinceReply = 0;
};

} // namespace hdv

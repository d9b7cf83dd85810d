/*
 * Drives the serial port for the program's forms: it probes port numbers to fill the port menu,
 * opens the chosen number with DTR and RTS off during the open and on after, and reports the
 * outcome to the link session and the error frame. Menu choices and a typed port set
 * ComPortNumber, request node sleep around the re-open and store the choice in settings. Three
 * tick-driven counters follow an open: tmrComInit_Timer marks the link ready, reopenCountdownTick
 * re-opens on a countdown, and supervisionTick counts silence until replyReceived resets it.
 */
#include "link/PortManager.h"

#include "core/Logging.h"
#include "core/settings/ValueRules.h"

namespace hdv {

PortManager::PortManager(SharedState& state, LinkSession& session, MenuBarForm& menus, LinkStatusForm& link,
                         SerialPort& port, ErrorFrame& errors, Settings& settings, Timer& tmrComInit,
                         CommandRequests& commands)
    : m_state(state), m_session(session), m_menus(menus), m_link(link), m_port(port), m_errors(errors),
      m_settings(settings), m_tmrComInit(tmrComInit), m_commands(commands) {}

void PortManager::ListComPorts() {
    // The current port is closed before the probe; StartCom re-opens ComPortNumber once the menu
    // is built.
    if (m_port.isOpen())
        m_port.close();
    auto& entries = m_menus.mnuCOMsel;
    // Menu slots start at 1 and advance only on a present port, so present ports fill the first
    // slots in order, and an absent one only clears the slot the next present port will take.
    int slot = 1;
    // Probing is a trial open of every number; opens answer at once here, so no events are let in between
    // (a tick re-opening the port in the middle of the probe would corrupt it).
    for (int p = kFirstProbe; p <= kLastProbe; ++p) {
        if (p == m_state.SkipComPort)
            continue;
        const bool present = m_port.open(p).ok() && m_port.isOpen();
        if (present) {
            m_port.close();
            entries[slot].visible = true;
            entries[slot].caption = QStringLiteral("COM&%1").arg(p);
            entries[slot].tag = QString::number(p);
            // The probe stops once kMenuEntries entries are filled; higher numbers are then not
            // tried.
            if (++slot > kMenuEntries)
                break;
        } else {
            entries[slot].tag = QStringLiteral("0");
            entries[slot].visible = false;
            entries[slot].caption.clear();
        }
    }
    // Slots past the last present port are hidden; after the break slot is kMenuEntries + 1 and
    // nothing is left to hide.
    for (int m = slot; m <= kMenuEntries; ++m)
        entries[m].visible = false;
    StartCom();
}

void PortManager::StartCom() {
    // Port 0 means none chosen: nothing is opened and the session is not told.
    if (m_state.ComPortNumber == 0)
        return;
    if (m_port.isOpen()) {
        m_port.setDtr(false);
        m_port.setRts(false);
        m_port.close();
    }
    // Lines set off before the open, so a port that applies remembered line states at open (as
    // QtSerialPortAdapter does) comes up with both off.
    m_port.setDtr(false);
    m_port.setRts(false);
    const PortOpenResult result = m_port.open(m_state.ComPortNumber);
    qCInfo(lcLink) << "port" << m_state.ComPortNumber
                   << (result.ok() ? QStringLiteral("opened")
                                   : QStringLiteral("not opened: ") + result.description);
    if (!result.ok())
        reportOpenFailure(result, QStringLiteral("02"));
    // On success the lines go up, the session hears of the open and tmrComInit starts counting
    // toward ready.
    if (m_port.isOpen()) {
        m_port.setDtr(true);
        m_port.setRts(true);
        m_session.portOpened();
        m_tmrComInit.setEnabled(true);
    } else {
        m_session.setReady(false);
        m_session.portClosed({result.description});
    }
}

// InvalidPort and PortInUse clear every check mark, as the chosen number is no usable port;
// Missing keeps the marks and names the result's reason; step tags the message, as in "StartCom
// 02".
void PortManager::reportOpenFailure(const PortOpenResult& result, const QString& step) {
    const QString port = QString::number(m_state.ComPortNumber);
    QString message;
    switch (result.error) {
    case PortOpenError::InvalidPort:
        uncheckAllPorts();
        message = QStringLiteral("Invalid Port Number - Com-") + port +
                  QStringLiteral(" can't be used as a device interface.");
        break;
    case PortOpenError::Missing:
        message = QStringLiteral("Com-%1 is not available: %2.").arg(port, result.description);
        break;
    case PortOpenError::PortInUse:
        uncheckAllPorts();
        message = QStringLiteral("Port in use by another process - Com-") + port +
                  QStringLiteral(" is not available.");
        break;
    default:
        message = QStringLiteral("Error #%1: In DetermineValidPorts\r%2")
                      .arg(result.errorNumber)
                      .arg(result.description);
        break;
    }
    m_errors.ShowError(message, QStringLiteral("StartCom ") + step);
}

void PortManager::uncheckAllPorts() {
    for (MenuItem& entry : m_menus.mnuCOMsel)
        entry.checked = false;
    m_menus.mnuCOMother.checked = false;
}

void PortManager::mnuCOMsel_Click(int index) {
    m_link.lblUpLoadStatus.caption.clear();
    // Index 0 or below rescans the ports; 1..kMenuEntries chooses that entry's port; a higher
    // index only refreshes txtCom.
    if (index < 1) {
        ListComPorts();
    } else if (index <= kMenuEntries) {
        uncheckAllPorts();
        m_menus.mnuCOMsel[index].checked = true;
        // The entry's tag holds the number ListComPorts wrote for it.
        m_state.ComPortNumber = static_cast<std::int16_t>(rules::Number16(m_menus.mnuCOMsel[index].tag));
        m_commands.request(Operation::SleepNodes);
        StartCom();
        m_commands.request(Operation::SleepNodes);
        m_settings.write(settings::ComPort, QString::number(m_state.ComPortNumber));
        // A numbered port chosen is the port from now on, also at the next start.
        m_settings.write(settings::OtherPort, QString());
    }
    m_link.txtCom.text = QString::number(m_state.ComPortNumber);
}

void PortManager::useOtherPort(int portNumber, const QString& text) {
    m_link.lblUpLoadStatus.caption.clear();
    uncheckAllPorts();
    m_menus.mnuCOMother.checked = true;
    m_state.ComPortNumber = static_cast<std::int16_t>(portNumber);
    m_commands.request(Operation::SleepNodes);
    StartCom();
    m_commands.request(Operation::SleepNodes);
    m_settings.write(settings::OtherPort, text);
    m_link.txtCom.text = QString::number(m_state.ComPortNumber);
}

void PortManager::mnuCOM_begin_Click() {
    // A rescan is not requested while a transfer runs.
    if (!m_session.transferring())
        m_session.requestPortRescan();
}

void PortManager::txtCom_Change() {
    // txtCom always shows ComPortNumber, so an edit by the operator is undone at once.
    m_link.txtCom.text = QString::number(m_state.ComPortNumber);
}

// Ticks during a transfer neither count nor reset; after kInitTicks counted ticks, the next one
// (the 21st) marks the session ready, stops the timer and resets the count for the next open.
void PortManager::tmrComInit_Timer() {
    if (m_session.transferring())
        return;
    if (m_initCounter < kInitTicks) {
        ++m_initCounter;
        return;
    }
    m_initCounter = 0;
    m_session.setReady(true);
    m_tmrComInit.setEnabled(false);
}

void PortManager::reopenCountdownTick() {
    // From 0 the first tick loads 40, later ticks count down to 1, and the next re-opens and
    // returns to 0: StartCom comes on every 41st tick while this is called.
    if (m_reopenCountdown == 0) {
        m_reopenCountdown = 40;
    } else if (m_reopenCountdown >= 2) {
        --m_reopenCountdown;
    } else {
        StartCom();
        m_reopenCountdown = 0;
    }
}

void PortManager::supervisionTick() {
    ++m_ticksSinceReply;
    // At 40 ticks a second, tick 800 (20 s) reports the silence and disables the logo upload; tick
    // 1200 (30 s) closes the port.
    if (m_ticksSinceReply == kNoReplyTicks) {
        m_session.silent(kNoReplyTicks / kTicksPerSecond);
        m_menus.mnuUpLoadLogo.enabled = false;
    }
    if (m_ticksSinceReply == kCloseTicks) {
        m_port.close();
        m_session.portClosed({QString(), kCloseTicks / kTicksPerSecond});
        // The jump back to 601 lets the steps at 800 and 1200 repeat every 600 ticks until a reply
        // resets the count.
        m_ticksSinceReply = 601;
    }
    // Past 600 ticks a settings request and a port reset go out at 700, 900, 1100, then again in
    // each 600-tick cycle.
    if (m_ticksSinceReply > 600 && m_ticksSinceReply % 200 == 100) {
        m_commands.request(Operation::RetrieveSettings);
        m_session.requestPortReset();
    }
}

void PortManager::portLost(const QString& description) {
    if (m_port.isOpen()) {
        // DTR dropped before the close; the session is told of the loss even when the port was
        // already closed.
        m_port.setDtr(false);
        m_port.close();
    }
    m_session.setReady(false);
    m_session.portClosed({description});
}

} // namespace hdv

#pragma once

#include "core/Operator.h"
#include "core/form/MainForm.h"
#include "core/settings/Settings.h"
#include "core/state/SharedState.h"
#include "core/time/Clock.h"
#include "link/ErrorFrame.h"
#include "link/LinkSession.h"
#include "link/SerialPort.h"
#include "schedule/ClockWindow.h"

#include <QByteArray>
#include <QDateTime>
#include <functional>
#include <optional>

namespace hdv {

/// Shows the clock window modally and returns once it has closed (its buttons set closed(); a close through
/// the window frame simply returns).
using ShowClockWindow = std::function<void(ClockWindow& window)>;

/// "Send Time and Date" and "RORU Clock Trimmer": the device's clock follows the PC's, moved by the logo
/// clock offset.
class DeviceClock {
public:
    DeviceClock(SharedState& state, const LinkSession& link, MenuBarForm& menus, Settings& settings,
                ErrorFrame& errors, const SerialPort& port, Operator& ask, const Clock& clock,
                std::function<void(const QByteArray&)> sendCom, ShowClockWindow showClockWindow);

    void mnu_send_time_date_Click();
    void MnuClockSlider_Click();

    /// The "    BGC" command for a clock-window result, or nothing for a result that sets no time ("X").
    /// "Y" sets the PC's time and date less the offset, both from the one adjusted instant, so an offset
    /// across midnight moves the date too; "C" sets midnight, 1 January 2000.
    static std::optional<QByteArray> BuildTimeCommand(const QString& result, const QDateTime& now,
                                                      int clockAdjust);
    /// The note shown after the window closed, whether or not anything was sent.
    static QString NoteFor(const QString& result);

private:
    SharedState& m_state;
    const LinkSession& m_link;
    MenuBarForm& m_menus;
    Settings& m_settings;
    ErrorFrame& m_errors;
    const SerialPort& m_port;
    Operator& m_ask;
    const Clock& m_clock;
    std::function<void(const QByteArray&)> m_sendCom;
    ShowClockWindow m_showClockWindow;
};

} // namespace hdv

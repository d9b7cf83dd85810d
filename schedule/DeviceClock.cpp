/*
 * Carries out two menu actions: sending the PC's time and date to the device, and showing or
 * hiding the clock slider. Sending checks the port and then the link, shows the clock window, lets
 * BuildTimeCommand turn the window's one-letter result into a command, sends it when there is one,
 * and shows NoteFor's note in every case. The slider's choice lives in the menu check mark and is
 * written to the settings on each toggle.
 */
#include "schedule/DeviceClock.h"

#include "core/text/ByteEncoding.h"

namespace hdv {

DeviceClock::DeviceClock(SharedState& state, const LinkSession& link, MenuBarForm& menus, Settings& settings,
                         ErrorFrame& errors, const SerialPort& port, Operator& ask, const Clock& clock,
                         std::function<void(const QByteArray&)> sendCom, ShowClockWindow showClockWindow)
    : m_state(state), m_link(link), m_menus(menus), m_settings(settings), m_errors(errors), m_port(port),
      m_ask(ask), m_clock(clock), m_sendCom(std::move(sendCom)),
      m_showClockWindow(std::move(showClockWindow)) {}

std::optional<QByteArray> DeviceClock::BuildTimeCommand(const QString& result, const QDateTime& now,
                                                        int clockAdjust) {
    // Only these five results make a command; any other, such as "X", gives nothing. "N", "T" and
    // "U" all send the current time unchanged.
    static const QStringList kSetting{QStringLiteral("N"), QStringLiteral("Y"), QStringLiteral("C"),
                                      QStringLiteral("T"), QStringLiteral("U")};
    if (!kSetting.contains(result))
        return std::nullopt;
    QDateTime when = now;
    // Example: at 00:00:30 with an offset of 60 seconds, "Y" sends 23:59:30 of the previous day.
    if (result == QLatin1String("Y"))
        when = now.addSecs(-clockAdjust);
    else if (result == QLatin1String("C"))
        when = QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0));
    const QTime t = when.time();
    const QDate d = when.date();
    QByteArray command("    BGC");
    // Seconds come first, then minutes and hours; the date follows as day, month, year.
    command += decimalDigits(t.second()) + decimalDigits(t.minute()) + decimalDigits(t.hour());
    // The device keeps the year's last two digits.
    command += decimalDigits(d.day()) + decimalDigits(d.month()) + decimalDigits(d.year() % 100);
    // Qt's Sunday is 7, so % 7 turns it into 0 and leaves Monday 1 to Saturday 6 unchanged.
    command += '0' + QByteArray::number(d.dayOfWeek() % 7) + ' '; // 0 = Sunday
    command.append(4, char(0xFF)).append("    ");
    return command;
}

QString DeviceClock::NoteFor(const QString& result) {
    if (result == QLatin1String("N"))
        return QStringLiteral("Time set with original offset.");
    if (result == QLatin1String("Y"))
        return QStringLiteral("Time set with New offset.");
    return QStringLiteral("Time Not Changed");
}

void DeviceClock::mnu_send_time_date_Click() {
    if (!m_port.isOpen()) {
        m_ask.beep();
        m_errors.ShowError(QStringLiteral("No Valid COM Port Selected"),
                           QStringLiteral("Communication Error!"));
        return;
    }
    // A link that is not ready ends the action without a message.
    if (!m_link.ready())
        return;

    ClockWindow window(m_state, m_settings, m_sendCom);
    window.Form_Load();
    // With no show callback, the result is read straight after Form_Load.
    if (m_showClockWindow)
        m_showClockWindow(window);
    const QString result = window.result();
    if (const auto command = BuildTimeCommand(result, m_clock.now(), m_state.ClockAdjust))
        m_sendCom(*command);
    // The note appears even when nothing was sent.
    m_errors.ShowError(NoteFor(result), QStringLiteral("Note!"));
}

void DeviceClock::MnuClockSlider_Click() {
    // The menu's check mark holds the choice.
    const bool shown = !m_menus.MnuClockSlider.checked;
    m_menus.MnuClockSlider.checked = shown;
    m_settings.writeBool(QLatin1String(settings::g_clock_slider_visible), shown);
}

} // namespace hdv

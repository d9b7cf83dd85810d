#pragma once

#include "core/form/ClockForm.h"
#include "core/settings/Settings.h"
#include "core/state/SharedState.h"

#include <QByteArray>
#include <functional>

namespace hdv {

/// The handlers of the clock window "RORU Clock Set". The window is modal: it is created for one "Send Time
/// and Date", and its result tells the caller what to send once it has closed.
class ClockWindow {
public:
    ClockWindow(SharedState& state, Settings& settings, std::function<void(const QByteArray&)> sendCom);

    ClockForm& form() { return m_form; }
    const ClockForm& form() const { return m_form; }

    void Form_Load();
    /// The slider moved; its value is read from the form.
    void HS_Clock_adjust_Change();
    /// "Set RORU Clock": keep the offset for this run and set the clock with it.
    void btn_OK_Click();
    /// "Save Offset": keep the offset and store it; the window stays open.
    void btn_Save_Click();
    /// "ClearClock": set the device to midnight, 1 January 2000.
    void btn_Clear_Click();
    /// "EXIT WithoutTime Set".
    void btn_Exit_Click();
    /// Trim the device's clock by one second at once, without closing.
    void btn_sooner_Click();
    void btn_later_Click();

    bool closed() const { return m_closed; }
    /// "Y", "C" or "X". A window closed through its frame leaves "X", as EXIT does.
    QString result() const { return m_result; }
    int offset() const { return m_offset; }

    /// "None", "Logo 30 sec Sooner" for -30, "Logo 5 sec Later" for 5.
    static QString OffsetText(int offset);

private:
    void close(const char* result);
    void trim(const QByteArray& command);

    SharedState& m_state;
    Settings& m_settings;
    std::function<void(const QByteArray&)> m_sendCom;
    ClockForm m_form = DesignClockForm();
    int m_offset = 0;
    QString m_result = QStringLiteral("X");
    bool m_closed = false;
};

} // namespace hdv

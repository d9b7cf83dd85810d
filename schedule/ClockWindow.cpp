/*
 * Handles the clock-offset window: loading sets the slider from ClockAdjust, each slider change
 * copies its value into the offset and caption, and the buttons commit or store that offset, close
 * with a result code for the caller, or send a one-second trim without closing.
 */
#include "schedule/ClockWindow.h"

#include <algorithm>

namespace hdv {

ClockWindow::ClockWindow(SharedState& state, Settings& settings,
                         std::function<void(const QByteArray&)> sendCom)
    : m_state(state), m_settings(settings), m_sendCom(std::move(sendCom)) {}

QString ClockWindow::OffsetText(int offset) {
    if (offset == 0)
        return QStringLiteral("None");
    if (offset < 0)
        return QStringLiteral("Logo %1 sec Sooner").arg(-offset);
    return QStringLiteral("Logo %1 sec Later").arg(offset);
}

void ClockWindow::Form_Load() {
    for (bool* shown : {&m_form.Lbl_clockadj.visible, &m_form.Label5.visible, &m_form.HS_Clock_adjust.visible,
                        &m_form.Label1.visible, &m_form.Label2.visible, &m_form.btn_Save.visible})
        *shown = true;
    // A stored offset beyond the slider's range is shown, and kept, at the nearest end of it.
    ScrollBar& slider = m_form.HS_Clock_adjust;
    slider.value = std::clamp(m_state.ClockAdjust, slider.min, slider.max);
    // Called directly so the offset and caption follow the clamped value even when no change event
    // fires.
    HS_Clock_adjust_Change();
}

void ClockWindow::HS_Clock_adjust_Change() {
    m_offset = m_form.HS_Clock_adjust.value;
    m_form.Lbl_clockadj.caption = OffsetText(m_offset);
}

void ClockWindow::btn_OK_Click() {
    // Only the shared state takes the offset; Save also writes it to the settings.
    m_state.ClockAdjust = m_offset;
    close("Y");
}

void ClockWindow::btn_Save_Click() {
    m_state.ClockAdjust = m_offset;
    m_settings.write(settings::gclock_adjust, QString::number(m_offset));
}

void ClockWindow::btn_Clear_Click() {
    close("C");
}

void ClockWindow::btn_Exit_Click() {
    close("X");
}

void ClockWindow::btn_sooner_Click() {
    trim("    ASO+ ");
}

void ClockWindow::btn_later_Click() {
    trim("    ASO- ");
}

void ClockWindow::close(const char* result) {
    m_result = QLatin1String(result);
    m_closed = true;
    // Hiding leaves the object, with its result and offset, for the caller to read.
    m_form.window.visible = false;
}

void ClockWindow::trim(const QByteArray& command) {
    // Two sends: the command, then six 0xFF bytes.
    m_sendCom(command);
    m_sendCom(QByteArray(6, char(0xFF)));
}

} // namespace hdv

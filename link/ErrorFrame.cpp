/*
 * Drives the form's error frame: ShowError fills it, shows it and restarts the 25-tick countdown,
 * tick counts down and hides it, and OK hides it at once.
 */
#include "link/ErrorFrame.h"

namespace hdv {

static const Geometry kFramePlace{1200, 1300, 5000, 1600};

void ErrorFrame::ShowError(const QString& message, const QString& title, MessageKind kind) {
    m_form.frameError.caption = title;
    m_form.frameError.geometry = kFramePlace;
    if (m_form.frameError.visible)
        m_form.lblErrMsg.caption += QStringLiteral("\r\n") + message;
    else
        m_form.lblErrMsg.caption = message;
    m_form.frameError.visible = true;
    m_countdown = kShowTicks;
    if (m_listener)
        m_listener(message, title, kind);
}

void ErrorFrame::cmdErrOK_Click() {
    m_countdown = 0;
    m_form.frameError.visible = false;
}

void ErrorFrame::tick() {
    if (m_countdown > 0)
        --m_countdown;
    // After OK sets 0, the next tick hides again and parks at -1, so an idle frame is left alone.
    if (m_countdown == 0) {
        m_countdown = -1;
        m_form.frameError.visible = false;
    }
}

} // namespace hdv

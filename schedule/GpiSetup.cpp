/*
 * GpiWindow edits a GpiChoice and a changed flag that GpiSetup owns and lends by reference.
 * Form_Load loads the stored type and mode and clears the flag, and option clicks update the
 * choice and set it. OK stores a changed choice and always sets the flag; Cancel clears it but
 * leaves the choice as clicked. After the window closes, GpiSetup refreshes the caption and sends
 * the "AGP" command only when the flag is set.
 */
#include "schedule/GpiSetup.h"

namespace hdv {

GpiWindow::GpiWindow(GpiChoice& choice, Settings& settings, bool& changed)
    : m_choice(choice), m_settings(settings), m_changed(changed) {}

void GpiWindow::Form_Load() {
    m_choice.type = m_settings.readNumber(settings::GPI_Type);
    // A stored number outside the options still becomes the held choice, but it checks no option.
    if (m_choice.type >= 0 && m_choice.type < int(m_form.opt_GPI.size()))
        m_form.opt_GPI[std::size_t(m_choice.type)].value = true;
    m_choice.mode = m_settings.readNumber(settings::GPI_Mode);
    if (m_choice.mode >= 0 && m_choice.mode < int(m_form.optSelectLogo.size()))
        m_form.optSelectLogo[std::size_t(m_choice.mode)].value = true;
    // Checking the stored options is not a choice of the operator's.
    m_changed = false;
}

void GpiWindow::opt_GPI_Click(int index) {
    if (index < 0 || index >= int(m_form.opt_GPI.size()))
        return;
    // Exactly one option stays checked.
    for (std::size_t i = 0; i < m_form.opt_GPI.size(); ++i)
        m_form.opt_GPI[i].value = int(i) == index;
    m_choice.type = index;
    m_changed = true;
}

void GpiWindow::optSelectLogo_Click(int index) {
    if (index < 0 || index >= int(m_form.optSelectLogo.size()))
        return;
    for (std::size_t i = 0; i < m_form.optSelectLogo.size(); ++i)
        m_form.optSelectLogo[i].value = int(i) == index;
    m_choice.mode = index;
    m_changed = true;
}

void GpiWindow::Cmd_OK_Click() {
    if (m_changed) {
        m_settings.write(settings::GPI_Type, QString::number(m_choice.type));
        m_settings.write(settings::GPI_Mode, QString::number(m_choice.mode));
    }
    // Confirming always sends, so the device can be brought in line with the stored choice.
    m_changed = true;
    close();
}

void GpiWindow::cmd_Cancel_Click() {
    m_changed = false;
    close();
}

void GpiWindow::close() {
    m_closed = true;
    m_form.window.visible = false;
}

GpiSetup::GpiSetup(MenuBarForm& menus, Settings& settings, std::function<void(const QByteArray&)> sendCom,
                   ShowGpiWindow showGpiWindow)
    : m_menus(menus), m_settings(settings), m_sendCom(std::move(sendCom)),
      m_showGpiWindow(std::move(showGpiWindow)) {}

QString GpiSetup::Caption(int mode, int type) {
    // Shown counted from 1. Widening to qint64 keeps the + 1 from overflowing.
    return QStringLiteral("GPI Setup: Mode= %1: Ctrl= %2").arg(qint64(mode) + 1).arg(qint64(type) + 1);
}

QByteArray GpiSetup::BuildGpiCommand(int mode, int type) {
    // For mode 1 and type 2, P is " 1, 2, Z    " and the command is " 1, 2, Z        AGP 1, 2, Z
    // ".
    const QByteArray p = ' ' + QByteArray::number(mode) + ", " + QByteArray::number(type) + ", Z    ";
    return p + "    AGP" + p;
}

void GpiSetup::refreshCaption() {
    m_menus.mnu_GPI_Setup.caption = Caption(m_choice.mode, m_choice.type);
}

void GpiSetup::mnu_GPI_Setup_Click() {
    {
        // The window writes through references into m_choice and m_changed, so they keep its
        // outcome after the block has destroyed it.
        GpiWindow window(m_choice, m_settings, m_changed);
        window.Form_Load();
        if (m_showGpiWindow)
            m_showGpiWindow(window);
    }
    refreshCaption();
    if (m_changed) {
        m_sendCom(BuildGpiCommand(m_choice.mode, m_choice.type));
        m_changed = false;
    }
}

} // namespace hdv

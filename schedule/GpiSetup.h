#pragma once

#include "core/form/GpiForm.h"
#include "core/form/MainForm.h"
#include "core/settings/Settings.h"

#include <QByteArray>
#include <functional>

namespace hdv {

/// The GPI mode and control type the menu caption and the "AGP" command show.
struct GpiChoice {
    int mode = 0;
    int type = 0;
};

/// The handlers of the window "RORU: Scheduler Mode & GPI Control Setup". Option clicks change the held mode
/// and type at once; only "Save && Update" stores them.
class GpiWindow {
public:
    GpiWindow(GpiChoice& choice, Settings& settings, bool& changed);

    GpiForm& form() { return m_form; }
    const GpiForm& form() const { return m_form; }

    void Form_Load();
    void opt_GPI_Click(int index);
    void optSelectLogo_Click(int index);
    void Cmd_OK_Click();
    void cmd_Cancel_Click();

    bool closed() const { return m_closed; }

private:
    void close();

    GpiChoice& m_choice;
    Settings& m_settings;
    bool& m_changed;
    GpiForm m_form = DesignGpiForm();
    bool m_closed = false;
};

/// Shows the GPI window modally and returns once it has closed.
using ShowGpiWindow = std::function<void(GpiWindow& window)>;

/// "GPI Setup" in the main menu: the window, the caption that shows the choice, and the "AGP" command.
class GpiSetup {
public:
    GpiSetup(MenuBarForm& menus, Settings& settings, std::function<void(const QByteArray&)> sendCom,
             ShowGpiWindow showGpiWindow);

    void mnu_GPI_Setup_Click();
    /// "GPI Setup: Mode= 1: Ctrl= 1" for mode 0 and type 0.
    void refreshCaption();

    /// P + "    AGP" + P, where P is " <mode>, <type>, Z    ".
    static QByteArray BuildGpiCommand(int mode, int type);
    static QString Caption(int mode, int type);

    bool changed() const { return m_changed; }

private:
    GpiChoice m_choice;
    MenuBarForm& m_menus;
    Settings& m_settings;
    std::function<void(const QByteArray&)> m_sendCom;
    ShowGpiWindow m_showGpiWindow;
    bool m_changed = false;
};

} // namespace hdv

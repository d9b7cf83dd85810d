#pragma once

#include "core/Operator.h"
#include "core/form/MainForm.h"
#include "core/settings/Settings.h"
#include "core/state/SharedState.h"
#include "link/ErrorFrame.h"

namespace hdv {

/// The colour key (the grey level that the conversion keys out) and the colour a one-bit logo is shown in.
/// Both are typed into the data-entry dialog, stored at once and shown in their menu captions; the next
/// conversion uses them.
class ColourSettings {
public:
    ColourSettings(SharedState& state, MenuBarForm& menus, Settings& settings, ErrorFrame& errors,
                   Operator& ask);

    /// "Color Key R,G,B = (...)": any answer becomes a level 0..255; the key colour is that grey.
    void mnu_Transparent_Click();
    /// "Set 1 bit Color": "r,g,b"; a part left out keeps its value.
    void mnu_set_1bit_color_Click();

    static QString TransparentCaption(const SharedState& state);
    static QString OneBitColourCaption(const SharedState& state);

private:
    SharedState& m_state;
    MenuBarForm& m_menus;
    Settings& m_settings;
    ErrorFrame& m_errors;
    Operator& m_ask;
};

} // namespace hdv

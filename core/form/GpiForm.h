#pragma once

#include "core/form/Controls.h"

#include <array>

namespace hdv {

/// The window "RORU: Scheduler Mode & GPI Control Setup".
struct GpiForm {
    WindowState window;
    std::array<OptionButton, 5> optSelectLogo; // scheduler mode 0..4
    Frame frameGpi;                            // "GPI Control"
    std::array<OptionButton, 4> opt_GPI;       // GPI control type 0..3
    CommandButton Cmd_OK;
    CommandButton cmd_Cancel;
};

/// The window as designed. A mode caption is its two lines joined by the run of spaces that wraps it.
inline GpiForm DesignGpiForm() {
    GpiForm f;
    f.window.caption = QStringLiteral("RORU: Scheduler Mode & GPI Control Setup");
    struct Mode {
        const char* first;
        int spaces;
        const char* second;
    };
    const Mode modes[] = {
        {"Scheduler: Front panel controlled", 24, "GPI: Disabled (Default: see manual)"},
        {"Scheduler: Front panel disabled", 26, "GPI: Controls Scheduler"},
        {"Scheduler: Front panel controlled", 24, "GPI: Overrides Scheduler with Logo ON"},
        {"Scheduler: Disabled", 42, "GPI: Sequences through Logos 1-2-3-4-1"},
        {"Scheduler: Front panel controlled", 24, "GPI: Forces Logo 4 ON"},
    };
    for (std::size_t i = 0; i < f.optSelectLogo.size(); ++i)
        f.optSelectLogo[i].caption = QLatin1String(modes[i].first) +
                                     QString(modes[i].spaces, QLatin1Char(' ')) +
                                     QLatin1String(modes[i].second);
    f.frameGpi.caption = QStringLiteral("GPI Control");
    const char* types[] = {"Active when closed", "Active when open", "Pushbutton (Pos edge)",
                           "Pushbutton (Neg edge)"};
    for (std::size_t i = 0; i < f.opt_GPI.size(); ++i)
        f.opt_GPI[i].caption = QLatin1String(types[i]);
    f.Cmd_OK.caption = QStringLiteral("Save && Update"); // the doubled ampersand shows as one
    f.cmd_Cancel.caption = QStringLiteral("Cancel");
    return f;
}

} // namespace hdv

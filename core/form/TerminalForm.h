#pragma once

#include "core/form/Controls.h"

#include <array>
#include <cstdint>

namespace hdv {

/// The terminal window (frmTerm): the traffic log, the entry line and the buttons below them.
struct TerminalForm {
    /// visible is the window being open; the window places itself beside the main window.
    WindowState window;
    /// The log as shown: one line per text sent ("> ") or received ("< "), bytes in their visible form.
    TextBox RichTextBox1;
    /// Raised on every change of the log's text, so that the window copies a long log only when it changed.
    std::uint64_t logGeneration = 0;
    TextBox txtKbd;
    /// 0 "EXIT", 1 "CLEAR", 2 "Pause" / "Run", 3 "Save Log…".
    std::array<CommandButton, 4> Command1;
    /// How the log shows its lines: "Times" puts the time each text was sent or received in front of it,
    /// "Hex" shows every byte as two hex digits instead of its visible form.
    CheckBox chkTimes;
    CheckBox chkHex;
    /// Raised whenever the keyboard focus is to go back to the entry line.
    std::uint64_t focusEntryGeneration = 0;
    /// Raised when an open window is asked for again: it comes to the front.
    std::uint64_t raiseGeneration = 0;
};

/// The terminal as designed, closed.
inline TerminalForm DesignTerminalForm() {
    TerminalForm f;
    f.window.caption = QStringLiteral("Terminal");
    f.window.visible = false;
    f.window.geometry = {0, 0, 9000, 6000};
    f.RichTextBox1.backColour = colours::WindowBackground;
    f.Command1[0].caption = QStringLiteral("EXIT");
    f.Command1[1].caption = QStringLiteral("CLEAR");
    f.Command1[2].caption = QStringLiteral("Pause");
    f.Command1[3].caption = QStringLiteral("Save Log\u2026");
    f.chkTimes.caption = QStringLiteral("Times");
    f.chkHex.caption = QStringLiteral("Hex");
    return f;
}

} // namespace hdv

#pragma once

#include "core/form/Controls.h"

#include <array>
#include <cstddef>

namespace hdv {

/// The schedule editor "RORU Take Scheduler": one row of fields and day buttons per schedule entry, four
/// sliders that edit the selected row, the conflict scan and the PC sync trim.
struct ScheduleEditorForm {
    static constexpr std::size_t kRows = 20;
    static constexpr std::size_t kDays = 7;
    /// Option1 has one selector more than there are rows: the hidden one that stands for no row.
    static constexpr int kNoRow = int(kRows);

    WindowState window;

    // Menus: File > Import, Export and E&xit, Help > &Help, and &About as a command of its own.
    MenuItem mnuFile;
    MenuItem mnuImport; // a schedule file replaces the table, once the operator has seen what it changes
    MenuItem mnuExport; // the table as shown, saved or not, to a schedule file
    MenuItem mnuExit;
    MenuItem mnuHelpMenu;
    MenuItem mnuHelp;
    MenuItem mnuAbout;

    Label Label1; // column headings over the rows
    Label Label3; // headings over the sliders

    std::array<OptionButton, kRows + 1> Option1;
    std::array<TextBox, kRows> txtStart;
    std::array<TextBox, kRows> txtTON;
    std::array<TextBox, kRows> txtOFF;
    std::array<TextBox, kRows> txtEnd;
    std::array<TextBox, kRows> txtLogo;
    /// Day button of entry k / 7 for day k % 7 (0 = Sunday).
    std::array<CommandButton, kRows * kDays> Command1;
    /// "All" buttons, one per row.
    std::array<CommandButton, kRows> Command2;

    /// Start, T-ON, Repeat and End of the selected row.
    std::array<ScrollBar, 4> VScroll1;

    std::array<CommandButton, 2> cmdButtons; // 0 EXIT, 1 SAVE
    CommandButton cmdScan;
    CheckBox chkAutoScan;
    // The check box carries no colours of its own in the shared control set; the scan paints its text.
    Colour chkAutoScanBackColour = colours::ButtonFace;
    Colour chkAutoScanForeColour = colours::ButtonText;

    ScrollBar HS_Sync_adjust;
    Label Lbl_tim_adj;
    Label Label2; // "PC Sync adjust"
    Label lblLocked;
    Label Label12; // "Current Time"
    Label lblCurrentTime;

    bool operator==(const ScheduleEditorForm&) const = default;
};

/// The editor as designed: captions, slider ranges and steps, layout; the trim and lock controls hidden.
ScheduleEditorForm DesignScheduleEditorForm();

} // namespace hdv

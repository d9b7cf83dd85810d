/*
 * Lays out the schedule editor as designed, with every position derived from a few twip constants
 * so the row columns and the side panel line up. Each row control takes its top from row(), which
 * steps 300 twips per row. The column lefts chain from one another, so widening one column shifts
 * every column after it and the whole panel. DesignScheduleEditorForm sets captions, slider ranges
 * and geometry and returns the form by value.
 */
#include "core/form/ScheduleEditorForm.h"

namespace hdv {
namespace {

// Rows: a selector, four time fields, the logo field, seven day buttons and the "All" button, side by side.
constexpr int kFirstRowTop = 420;
// The pitch is 15 twips more than the row height, which leaves a gap between rows; row 19 tops at
// 420 + 19 × 300 = 6120.
constexpr int kRowPitch = 300;
constexpr int kRowHeight = 285;
constexpr int kSelectorLeft = 120;
constexpr int kTimeLeft = 420;
constexpr int kTimeWidth = 1020;
constexpr int kTimePitch = 1050;
// The chain works out as follows: kLogoLeft = 420 + 4 × 1050 = 4620, kDayLeft = 4620 + 480 + 60 =
// 5160, kAllLeft = 5160 + 7 × 300 = 7260, and then kPanelLeft = 7260 + 420 + 240 = 7920.
constexpr int kLogoLeft = kTimeLeft + 4 * kTimePitch;
constexpr int kLogoWidth = 480;
constexpr int kDayLeft = kLogoLeft + kLogoWidth + 60;
constexpr int kDayPitch = 300;
constexpr int kAllLeft = kDayLeft + 7 * kDayPitch;
constexpr int kAllWidth = 420;

// The panel right of the rows: sliders, scan, clock, trim, SAVE and EXIT.
constexpr int kPanelLeft = kAllLeft + kAllWidth + 240;
constexpr int kPanelWidth = 2400;
constexpr int kSliderPitch = 600;
// Half the panel width; SAVE and EXIT each take one half less 60.
constexpr int kHalf = kPanelWidth / 2;

// The index counts rows from 0, and index kRows is used for the hidden selector.
constexpr Geometry row(int index, int left, int width) {
    return {left, kFirstRowTop + index * kRowPitch, width, kRowHeight};
}

} // namespace

// The window works out to 7920 + 2400 + 180 = 10500 twips wide and 420 + 20 × 300 + 180 = 6600
// high.
ScheduleEditorForm DesignScheduleEditorForm() {
    ScheduleEditorForm f;
    f.window.caption = QStringLiteral("RORU Take Scheduler");
    // The client area; the menu bar comes on top of it.
    f.window.geometry = {0, 0, kPanelLeft + kPanelWidth + 180, kFirstRowTop + 20 * kRowPitch + 180};

    f.mnuFile.caption = QStringLiteral("&File");
    f.mnuImport.caption = QStringLiteral("&Import Schedule…");
    f.mnuExport.caption = QStringLiteral("&Export Schedule…");
    f.mnuExit.caption = QStringLiteral("E&xit");
    f.mnuHelpMenu.caption = QStringLiteral("Help");
    f.mnuHelp.caption = QStringLiteral("&Help");
    f.mnuAbout.caption = QStringLiteral("&About");

    // The headings span from the first time field to the end of the All column, 7260 + 420 - 420 =
    // 7260 twips.
    f.Label1.caption = QStringLiteral("START T-ON REPEAT END LOGO S M T W T F S All");
    f.Label1.geometry = {kTimeLeft, 120, kAllLeft + kAllWidth - kTimeLeft, 240};
    f.Label3.caption = QStringLiteral("Start T-ON Repeat End");
    f.Label3.geometry = {kPanelLeft, 120, kPanelWidth, 240};

    // Time column c is Start, T-ON, OFF and End for c = 0..3, and every time box starts at
    // "00:00:00".
    for (int i = 0; i < int(ScheduleEditorForm::kRows); ++i) {
        const auto r = std::size_t(i);
        f.Option1[r].geometry = row(i, kSelectorLeft, 270);
        std::array<TextBox, ScheduleEditorForm::kRows>* times[] = {&f.txtStart, &f.txtTON, &f.txtOFF,
                                                                   &f.txtEnd};
        for (int c = 0; c < 4; ++c) {
            TextBox& box = (*times[c])[r];
            box.text = QStringLiteral("00:00:00");
            box.geometry = row(i, kTimeLeft + c * kTimePitch, kTimeWidth);
        }
        f.txtLogo[r].geometry = row(i, kLogoLeft, kLogoWidth);
        // Day button d of row r is element r × 7 + d, so row 2's button for day 2 is element 16.
        // Each is 285 wide, leaving 15 twips to its neighbour.
        for (int d = 0; d < int(ScheduleEditorForm::kDays); ++d)
            f.Command1[r * ScheduleEditorForm::kDays + std::size_t(d)].geometry =
                row(i, kDayLeft + d * kDayPitch, kDayPitch - 15);
        f.Command2[r].geometry = row(i, kAllLeft, kAllWidth);
    }
    // The hidden selector keeps a place of its own, below the last row.
    OptionButton& none = f.Option1[ScheduleEditorForm::kRows];
    // This is element kRows, the same index as kNoRow.
    none.visible = false;
    none.geometry = row(int(ScheduleEditorForm::kRows), kSelectorLeft, 270);

    struct Range {
        int min, max, large;
    };
    // Each range is indexed by slider: Start, T-ON, Repeat, End. The entries give each slider's
    // limits and large step.
    const Range ranges[] = {{-1, 5759, 240}, {0, 480, 20}, {0, 480, 20}, {-1, 5760, 240}};
    for (std::size_t k = 0; k < f.VScroll1.size(); ++k) {
        ScrollBar& bar = f.VScroll1[k];
        bar.min = ranges[k].min;
        bar.max = ranges[k].max;
        bar.smallChange = 1;
        bar.largeChange = ranges[k].large;
        bar.value = 0;
        // Each slider is centred in its 600-twip slot: (600 - 255) / 2 = 172, so slider 1 sits at
        // 7920 + 600 + 172 = 8692.
        bar.geometry = {kPanelLeft + int(k) * kSliderPitch + (kSliderPitch - 255) / 2, 420, 255, 3300};
    }

    f.cmdScan.caption = QStringLiteral("Scan for Conflicts");
    f.cmdScan.geometry = {kPanelLeft, 3840, kPanelWidth, 360};
    f.chkAutoScan.caption = QStringLiteral("Auto Scan");
    f.chkAutoScan.geometry = {kPanelLeft, 4260, kPanelWidth, 285};
    // Dark enough that both the scan's green and its resting white read well.
    f.chkAutoScanBackColour = colours::Rgb(0, 0, 128);
    f.chkAutoScanForeColour = colours::White;

    // A caption beside its value: wide enough for the words, the value after a gap.
    constexpr int kCaption = 1320;
    // The value column starts at 7920 + 1320 + 60 = 9300 and is 1020 wide, so it ends flush with
    // the panel at 10320.
    constexpr int kValueLeft = kPanelLeft + kCaption + 60;
    constexpr int kValueWidth = kPanelWidth - kCaption - 60;
    f.Label12.caption = QStringLiteral("Current Time");
    f.Label12.geometry = {kPanelLeft, 4620, kCaption, 240};
    f.lblCurrentTime.caption = QStringLiteral("00:00:00");
    f.lblCurrentTime.geometry = {kValueLeft, 4620, kValueWidth, 240};

    // The lock notice starts hidden, in red.
    f.lblLocked.caption = QStringLiteral("LOCKED");
    f.lblLocked.foreColour = colours::Red;
    f.lblLocked.visible = false;
    f.lblLocked.geometry = {kPanelLeft, 4920, kPanelWidth, 285};

    f.Label2.caption = QStringLiteral("PC Sync adjust");
    f.Label2.visible = false;
    f.Label2.geometry = {kPanelLeft, 5280, kCaption, 240};
    f.Lbl_tim_adj.caption = QStringLiteral("0 sec");
    f.Lbl_tim_adj.visible = false;
    f.Lbl_tim_adj.geometry = {kValueLeft, 5280, kValueWidth, 240};
    // The PC sync trim is -30..30 seconds in steps of 1 and 3, and all of its controls start
    // hidden.
    f.HS_Sync_adjust.min = -30;
    f.HS_Sync_adjust.max = 30;
    f.HS_Sync_adjust.smallChange = 1;
    f.HS_Sync_adjust.largeChange = 3;
    f.HS_Sync_adjust.value = 0;
    f.HS_Sync_adjust.visible = false;
    f.HS_Sync_adjust.geometry = {kPanelLeft, 5540, kPanelWidth, 255};

    // SAVE is index 1 on the left and EXIT is index 0 on the right, each 1140 wide: 7920..9060 and
    // 9180..10320.
    f.cmdButtons[1].caption = QStringLiteral("SAVE");
    f.cmdButtons[1].geometry = {kPanelLeft, 5940, kHalf - 60, 465};
    f.cmdButtons[0].caption = QStringLiteral("EXIT");
    f.cmdButtons[0].geometry = {kPanelLeft + kHalf + 60, 5940, kHalf - 60, 465};
    return f;
}

} // namespace hdv

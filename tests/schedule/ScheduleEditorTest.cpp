/*
 * Tests the take scheduler's editor window and the menu around it. The fixture starts from a
 * 20-entry table with every entry Off, builds a fresh ScheduleEditor on each open() and runs
 * Form_Load, which every test needs before touching the form. Times count in 15-second steps, so
 * 240 is 1:00:00 and 5760 is 24:00:00, and a start or end of -1 is Off. Tests cover row texts,
 * slider coupling, logo cycling, day buttons, the overlap scan and its timer, the lock, the sync
 * trim, saving, JSON export and import, notes and typed times. The ScheduleMenu tests open the
 * editor modally through a callback standing in for the shown window.
 */
#include "schedule/ScheduleEditor.h"
#include "control/CommandBuilder.h"
#include "core/files/WholeFile.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "link/ErrorFrame.h"
#include "schedule/ScheduleFile.h"
#include "schedule/TakeScheduler.h"
#include "support/ScheduleEntries.h"
#include "support/ScriptedOperator.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

// Indexes of the four sliders in VScroll1.
constexpr int kStart = 0, kTOn = 1, kRepeat = 2, kEnd = 3;

using test::entry;

/// The editor over a table as the start-up load leaves it with no settings: every entry Off.
class ScheduleEditorTest : public ::testing::Test {
protected:
    ScheduleEditorTest() {
        // Each row becomes Start -1, End 0, T-ON 0, Repeat 0, logo 0 and no days; entry takes its
        // arguments in that order.
        for (ScheduleEntry& e : table.entries())
            e = entry(-1, 0, 0, 0, 0, 0);
    }

    ScheduleEditor& open() {
        // Each call replaces the previous editor; make_unique builds the new one before the
        // assignment destroys the old one.
        editor = std::make_unique<ScheduleEditor>(state, model, table, settings, ask, time, time);
        editor->Form_Load();
        return *editor;
    }
    ScheduleEditorForm& form() { return editor->form(); }
    /// The operator moves slider k to v (the binder writes the value, then raises the change).
    void move(int k, int v) {
        // The value is written before VScroll1_Change, matching the binder's order, since the
        // handler reads it from the form.
        form().VScroll1[std::size_t(k)].value = v;
        editor->VScroll1_Change(k);
    }
    std::array<int, 4> sliders() {
        std::array<int, 4> v{};
        for (std::size_t k = 0; k < 4; ++k)
            v[k] = form().VScroll1[k].value;
        return v;
    }
    // txtOFF shows the Repeat value, as the row texts below confirm.
    QStringList rowTexts(int i) {
        const auto r = std::size_t(i);
        return {form().txtStart[r].text, form().txtTON[r].text, form().txtOFF[r].text, form().txtEnd[r].text,
                form().txtLogo[r].text};
    }

    // A Monday at 09:05:07; the clock label and the Save note read this virtual time.
    VirtualTime time{QDateTime(QDate(2026, 1, 5), QTime(9, 5, 7))};
    SharedState state;
    DeviceModel model;
    MemorySettingsStore store;
    Settings settings{store};
    test::ScriptedOperator ask;
    ScheduleTable table;
    std::unique_ptr<ScheduleEditor> editor;
};

} // namespace

TEST_F(ScheduleEditorTest, OpensShowingTheTableWithNoRowSelectedAndClosesCleanly) {
    // Days 0b0100001 set bits 0 and 5, so day buttons 0 and 5 show x. In the texts, 240 steps × 15
    // s is 1:00:00, 4 is 0:01:00, 8 is 0:02:00 and 480 is 2:00:00.
    table[0] = entry(240, 5760, 4, 8, 3, 0b0100001);
    table[1] = entry(5759, -1, 480, 0, 0, 0);
    open();

    EXPECT_EQ(form().window.caption, QStringLiteral("RORU Take Scheduler"));
    EXPECT_EQ(rowTexts(0), (QStringList{"1:00:00 ", "0:01:00 ", "0:02:00 ", "24:00:00 ", "3"}));
    // Time fields are padded with a trailing space, Off to the same width of 8, and a logo of 0
    // reads Off.
    EXPECT_EQ(rowTexts(1), (QStringList{"23:59:45 ", "2:00:00 ", "0:00:00 ", "Off     ", "Off"}));
    QStringList days;
    for (int d = 0; d < 7; ++d)
        days << form().Command1[std::size_t(d)].caption;
    EXPECT_EQ(days, (QStringList{"x", "", "", "", "", "x", ""}));

    // With no row selected, the hidden option button at index 20 is the checked one.
    EXPECT_EQ(editor->selectedRow(), ScheduleEditorForm::kNoRow);
    EXPECT_TRUE(form().Option1[20].value);
    EXPECT_FALSE(form().Option1[20].visible);
    EXPECT_EQ(sliders(), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(state.ScheduleEditorOpen);
    EXPECT_TRUE(editor->timer().isEnabled());
    EXPECT_FALSE(editor->refreshing());

    // No row: a slider moves alone.
    move(kStart, 100);
    move(kEnd, 50);
    EXPECT_EQ(table[0].Start, 240);
    EXPECT_EQ(table[0].End, 5760);
    EXPECT_EQ(form().VScroll1[kStart].value, 100) << "no coupling without a row";

    // Button 0 is EXIT; destroying the editor clears ScheduleEditorOpen, and no S_ key was
    // written.
    editor->cmdButtons_Click(0);
    EXPECT_TRUE(editor->closed());
    editor.reset();
    EXPECT_FALSE(state.ScheduleEditorOpen);
    EXPECT_TRUE(store.all().keys().filter(QStringLiteral("S_")).isEmpty()) << "EXIT stores nothing";
}

TEST_F(ScheduleEditorTest, SelectingARowLoadsTheSlidersAndRepairsItsOrder) {
    table[2] = entry(100, 60, 12, 5, 1);
    table[3] = entry(40, 9000, 4, 8, 1); // End beyond the slider's range
    open();

    // Clicking a row's T-ON field selects that row just like its option button.
    editor->txtTON_Click(2);
    EXPECT_EQ(editor->selectedRow(), 2);
    EXPECT_TRUE(form().Option1[2].value);
    EXPECT_FALSE(form().Option1[20].value);
    // Start 100 is not below End 60: End is pushed to 101. T-ON 12 above Repeat 5: Repeat is raised to 12.
    EXPECT_EQ(sliders(), (std::array<int, 4>{100, 12, 12, 101}));
    EXPECT_EQ(table[2].End, 101);
    EXPECT_EQ(table[2].Repeat, 12);
    // 100 steps is 1500 s, shown 0:25:00; 12 is 0:03:00; 101 is 0:25:15.
    EXPECT_EQ(rowTexts(2).mid(0, 4), (QStringList{"0:25:00 ", "0:03:00 ", "0:03:00 ", "0:25:15 "}));

    // Row 3's End 9000 is past the slider's maximum, so the End slider keeps the previous row's
    // 101 while the table keeps 9000, with no message.
    editor->Option1_Click(3);
    EXPECT_EQ(sliders(), (std::array<int, 4>{40, 4, 8, 101})) << "End 9000 cannot be shown: its slider stays";
    EXPECT_EQ(table[3].End, 9000);
    EXPECT_TRUE(ask.questions.isEmpty()) << "a value the slider cannot show is no error";
}

TEST_F(ScheduleEditorTest, SlidersKeepStartBeforeEndAndRepeatAtOrAboveTOn) {
    open();
    // Row 0 holds the fixture's Start -1 and End 0.
    editor->Option1_Click(0);

    move(kStart, 240);
    EXPECT_EQ(table[0].End, 241) << "Start past End pushes End one step after it";
    move(kEnd, 240);
    EXPECT_EQ(table[0].Start, 239) << "End down to Start pulls Start one step before it";
    // 239 steps is 3585 s, shown 0:59:45.
    EXPECT_EQ(rowTexts(0).mid(0, 4), (QStringList{"0:59:45 ", "0:00:00 ", "0:00:00 ", "1:00:00 "}));
    // Start at its top, 5759, pushes End to 5760, shown as 24:00:00.
    move(kStart, 5759);
    EXPECT_EQ(table[0].End, 5760);
    EXPECT_EQ(form().txtEnd[0].text, QStringLiteral("24:00:00 "));

    // One step before End 0 is -1, so Start becomes Off.
    move(kEnd, 0);
    EXPECT_EQ(table[0].Start, -1) << "End 0:00:00 turns Start Off";
    EXPECT_EQ(form().txtStart[0].text, QStringLiteral("Off     "));
    // With End Off, Start is forced back to -1 even after it was moved to 10, and its slider
    // follows.
    move(kStart, 10);
    move(kEnd, -1);
    EXPECT_EQ(table[0].Start, -1);
    EXPECT_EQ(form().VScroll1[kStart].value, -1);
    EXPECT_EQ(form().txtEnd[0].text, QString()) << "End Off empties its field";

    // T-ON above Repeat raises Repeat to it, and Repeat below T-ON pulls T-ON down: Repeat 4, then
    // T-ON 10, gives Repeat 10; Repeat 2 then gives T-ON 2, which is 30 s.
    move(kRepeat, 4);
    move(kTOn, 10);
    EXPECT_EQ(table[0].Repeat, 10);
    EXPECT_EQ(form().VScroll1[kRepeat].value, 10);
    move(kRepeat, 2);
    EXPECT_EQ(table[0].TOn, 2);
    EXPECT_EQ(rowTexts(0).mid(1, 2), (QStringList{"0:00:30 ", "0:00:30 "}));

    // A dragged slider's steps act like its changes.
    form().VScroll1[kStart].value = 480;
    editor->VScroll1_Scroll(kStart);
    EXPECT_EQ(table[0].Start, 480);
    EXPECT_EQ(table[0].End, 481);
}

TEST_F(ScheduleEditorTest, LogoPressesRunFromOffThroughTheModelsSlotsAndBack) {
    const struct {
        int model;
        int slots;
    } models[] = {{5, 4}, {3, 3}, {7, 7}, {1, 1}};
    for (const auto& m : models) {
        SCOPED_TRACE(m.model);
        model.setModelNumber(m.model);
        // The logo is reset and the editor reopened for each model, so every cycle starts from
        // Off.
        table[4].Logo = 0;
        open();
        QStringList seen{form().txtLogo[4].text};
        // slots + 1 presses step through every slot and back to Off, which is why the table's logo
        // ends at 0.
        for (int press = 0; press <= m.slots; ++press) {
            editor->txtLogo_MouseDown(4);
            seen << form().txtLogo[4].text;
        }
        QStringList expected{"Off"};
        for (int n = 1; n <= m.slots; ++n)
            expected << QString::number(n);
        expected << "Off";
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(table[4].Logo, 0);
        EXPECT_EQ(editor->selectedRow(), 4) << "a press selects its row";
    }

    // A double click is a press and a double click: two steps. A stored logo beyond the model counts as Off.
    model.setModelNumber(5);
    // With model 5's four slots, a stored 9 still shows as 9, and one press takes it to Off; a
    // further press gives 1, and the double click one more step, 2.
    table[5].Logo = 9;
    open();
    EXPECT_EQ(form().txtLogo[5].text, QStringLiteral("9"));
    editor->txtLogo_MouseDown(5);
    EXPECT_EQ(form().txtLogo[5].text, QStringLiteral("Off"));
    editor->txtLogo_MouseDown(5);
    editor->txtLogo_DblClick(5);
    EXPECT_EQ(table[5].Logo, 2);
}

TEST_F(ScheduleEditorTest, DayAndAllButtonsSetAndClearTheDaysInPlace) {
    table[6] = entry(0, 100, 1, 2, 1, 0b0000010);
    open();
    // Command1's index is row × 7 + day, with day 1 Monday, 3 Wednesday and 6 Saturday; each click
    // toggles one bit, so Monday's 0b0000010 plus Wednesday, minus Monday, leaves 0b0001000.
    editor->Command1_Click(6 * 7 + 3); // Wednesday
    EXPECT_EQ(form().Command1[6 * 7 + 3].caption, QStringLiteral("x"));
    editor->Command1_Click(6 * 7 + 1); // Monday, set before
    EXPECT_EQ(form().Command1[6 * 7 + 1].caption, QString());
    EXPECT_EQ(table[6].dayMask(), 0b0001000);

    // Command2 toggles the whole row: "." with mask 127 when set, empty with mask 0 when cleared,
    // and every day button follows.
    editor->Command2_Click(6);
    EXPECT_EQ(form().Command2[6].caption, QStringLiteral("."));
    EXPECT_EQ(table[6].dayMask(), 127);
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(form().Command1[std::size_t(6 * 7 + d)].caption, QStringLiteral("x"));
    editor->Command2_Click(6);
    EXPECT_EQ(form().Command2[6].caption, QString());
    EXPECT_EQ(table[6].dayMask(), 0);
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(form().Command1[std::size_t(6 * 7 + d)].caption, QString());
    EXPECT_EQ(table[5].dayMask(), 0) << "other rows untouched";
}

TEST_F(ScheduleEditorTest, ScanMarksOverlapsDayByDayAndPaintsAutoScanWhileItRuns) {
    // Monday: on-phases that follow each other without a gap overlap under the scan's longer on-phase.
    table[0] = entry(0, 5760, 4, 8, 1, 0b0000010);
    // Entry 2 also runs on Tuesday, but alone, so only Monday should be marked.
    table[1] = entry(4, 5760, 4, 8, 2, 0b0000110);
    // Windows that merely touch are no conflict.
    table[2] = entry(0, 240, 240, 240, 3, 0b1000000);
    table[3] = entry(240, 480, 240, 240, 4, 0b1000000);
    QList<Colour> paintedWhileScanning;
    open();
    // setView takes two callbacks: the first is asked to render on each tick, and the second is
    // called while a scan runs, here recording the Auto Scan caption colour.
    editor->setView({{}, [&] { paintedWhileScanning << form().chkAutoScanForeColour; }});

    // The set-up scanned already; clear its marks to see the button's scan paint them again.
    for (CommandButton& b : form().Command1)
        b.backColour = colours::ButtonFace;
    editor->cmdScan_Click();
    // The colour is kScanning only while the scan runs and returns to kScanIdle afterwards.
    EXPECT_EQ(paintedWhileScanning, QList<Colour>{ScheduleEditor::kScanning});
    EXPECT_EQ(form().chkAutoScanForeColour, ScheduleEditor::kScanIdle);

    for (int i = 0; i < 4; ++i)
        for (int d = 0; d < 7; ++d) {
            const bool marked = i < 2 && d == 1;
            EXPECT_EQ(form().Command1[std::size_t(7 * i + d)].backColour,
                      marked ? ScheduleEditor::kDayConflict : ScheduleEditor::kDayClear)
                << "entry " << i << " day " << d;
        }
    // The logo text colour marks the whole entry, not a day.
    EXPECT_EQ(form().txtLogo[0].foreColour, ScheduleEditor::kLogoConflict);
    EXPECT_EQ(form().txtLogo[1].foreColour, ScheduleEditor::kLogoConflict);
    EXPECT_EQ(form().txtLogo[2].foreColour, ScheduleEditor::kLogoClear);

    // Clearing Monday of entry 1 clears every mark at the next scan; a scan asked for during a scan is
    // dropped.
    editor->Command1_Click(7 + 1);
    int repaints = 0;
    // The callback asks for a scan from inside the scan; repaints stays 1, so the nested request
    // is dropped rather than queued.
    editor->setView({{}, [&] {
                         ++repaints;
                         editor->cmdScan_Click();
                     }});
    editor->cmdScan_Click();
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(form().Command1[1].backColour, ScheduleEditor::kDayClear);
    EXPECT_EQ(form().txtLogo[0].foreColour, ScheduleEditor::kLogoClear);
}

TEST_F(ScheduleEditorTest, AutoScanScansEveryFifthTickCountedFromTheLastSliderMove) {
    // The stored text has spaces around it and is still read as 1.
    store.set(QStringLiteral("AutoScan"), QStringLiteral(" 1 "));
    table[0] = entry(0, 5760, 4, 8, 1, 127);
    table[1] = entry(0, 5760, 4, 8, 2, 0);
    open();
    EXPECT_EQ(form().chkAutoScan.value, 1);
    // With Auto Scan on, the manual Scan button is disabled.
    EXPECT_FALSE(form().cmdScan.enabled);
    int changes = 0;
    editor->setView({[&] { ++changes; }, {}});

    // Make a conflict behind the editor's back and move a slider: four ticks later nothing, the fifth scans.
    table[1].setDayMask(127);
    // The timer ticks every 500 ms of virtual time and the slider move restarts the count, so
    // after four ticks entry 2's Sunday button (index 7) is still clear and the fifth tick scans;
    // the clock label has gone from 9:05:07 to 9:05:09.
    editor->Option1_Click(1);
    move(kTOn, 5);
    time.advance(4 * 500);
    EXPECT_EQ(form().Command1[7].backColour, ScheduleEditor::kDayClear);
    EXPECT_EQ(form().lblCurrentTime.caption, QStringLiteral("9:05:09"));
    time.advance(500);
    EXPECT_EQ(form().Command1[7].backColour, ScheduleEditor::kDayConflict);
    // Five ticks give five renders; the row click and slider move before them added none.
    EXPECT_EQ(changes, 5) << "every tick asks the window to render";

    // Unchecked: the button comes back, the setting follows, the timer only keeps the clock.
    form().chkAutoScan.value = 0;
    editor->chkAutoScan_Click();
    EXPECT_TRUE(form().cmdScan.enabled);
    EXPECT_EQ(store.value(QStringLiteral("AutoScan")), QStringLiteral("0"));
    table[1].setDayMask(0);
    time.advance(10 * 500);
    EXPECT_EQ(form().Command1[7].backColour, ScheduleEditor::kDayConflict);
    form().chkAutoScan.value = 1;
    editor->chkAutoScan_Click();
    EXPECT_EQ(store.value(QStringLiteral("AutoScan")), QStringLiteral("1"));
    EXPECT_FALSE(form().cmdScan.enabled);

    // Form_Unload stops the timer.
    editor->Form_Unload();
    EXPECT_FALSE(editor->timer().isEnabled());
}

TEST_F(ScheduleEditorTest, LockDisablesExactlyTheEditingControls) {
    state.ScheduleLocked = true;
    store.set(QStringLiteral("AutoScan"), QStringLiteral("1"));
    table[7] = entry(0, 100, 1, 2, 1, 0);
    open();

    // In each of the 20 rows the text boxes, option button and day buttons are disabled, but the
    // All button stays enabled.
    for (std::size_t i = 0; i < 20; ++i) {
        for (const TextBox* box : {&form().txtStart[i], &form().txtTON[i], &form().txtOFF[i],
                                   &form().txtEnd[i], &form().txtLogo[i]})
            EXPECT_FALSE(box->enabled);
        EXPECT_FALSE(form().Option1[i].enabled);
        for (std::size_t d = 0; d < 7; ++d)
            EXPECT_FALSE(form().Command1[i * 7 + d].enabled);
        EXPECT_TRUE(form().Command2[i].enabled);
    }
    for (const ScrollBar& bar : form().VScroll1)
        EXPECT_FALSE(bar.enabled);
    EXPECT_FALSE(form().cmdButtons[1].enabled) << "SAVE";
    EXPECT_TRUE(form().cmdButtons[0].enabled) << "EXIT";
    EXPECT_FALSE(form().cmdScan.enabled);
    EXPECT_FALSE(form().mnuImport.enabled) << "an import stores the table, which the lock forbids";
    EXPECT_TRUE(form().mnuExport.enabled);
    EXPECT_TRUE(form().lblLocked.visible);
    EXPECT_TRUE(form().chkAutoScan.enabled);
    // The stored Auto Scan of 1 is not read while locked, so the box stays 0 and Scan stays
    // disabled anyway.
    EXPECT_EQ(form().chkAutoScan.value, 0) << "the stored Auto Scan is not read while locked";
    EXPECT_TRUE(form().HS_Sync_adjust.enabled);

    // The "All" buttons still change the days in memory.
    editor->Command2_Click(7);
    EXPECT_EQ(table[7].dayMask(), 127);

    // The lock is read at set-up, so reopening with it cleared enables the controls again.
    state.ScheduleLocked = false;
    open();
    EXPECT_TRUE(form().txtStart[0].enabled);
    EXPECT_TRUE(form().cmdButtons[1].enabled);
    EXPECT_FALSE(form().lblLocked.visible);
}

TEST_F(ScheduleEditorTest, SyncSliderShowsAndSetsTheAdjustmentWhichSaveStoresWithTheTable) {
    open();
    EXPECT_FALSE(form().HS_Sync_adjust.visible) << "hidden unless the trim is enabled";

    // The slider shows the adjustment negated: SyncAdjust 4 becomes -4 and reads "4 sec Fast".
    state.SyncSliderShown = true;
    state.SyncAdjust = 4;
    open();
    EXPECT_TRUE(form().HS_Sync_adjust.visible);
    EXPECT_TRUE(form().Lbl_tim_adj.visible);
    EXPECT_TRUE(form().Label2.visible);
    EXPECT_EQ(form().HS_Sync_adjust.value, -4);
    EXPECT_EQ(form().Lbl_tim_adj.caption, QStringLiteral("4 sec Fast"));

    const struct {
        int value;
        const char* label;
        int syncAdjust;
    } cases[] = {{-5, "5 sec Fast", 5}, {0, "0 sec", 0}, {30, "30 sec Slow", -30}, {-30, "30 sec Fast", 30}};
    for (const auto& c : cases) {
        // A slider value v sets SyncAdjust to -v at once: -5 gives 5 Fast, 30 gives -30 Slow, and
        // 0 reads "0 sec".
        form().HS_Sync_adjust.value = c.value;
        editor->HS_Sync_adjust_Change();
        EXPECT_EQ(form().Lbl_tim_adj.caption, QLatin1String(c.label));
        EXPECT_EQ(state.SyncAdjust, c.syncAdjust);
    }
    EXPECT_FALSE(store.contains(QStringLiteral("gsync_adjust"))) << "stored only by SAVE";

    // Row 0 gets Start 8, which pushes End from 0 to 9, and Wednesday, mask 8; button 1 is SAVE.
    editor->Option1_Click(0);
    move(kStart, 8);
    editor->Command1_Click(3);
    editor->cmdButtons_Click(1);
    // SAVE stores the last trim, 30 from the final case, and each column as 20 comma-terminated
    // numbers: row 0 first, then 19 untouched rows with Start -1, End 0 and no days.
    EXPECT_EQ(store.value(QStringLiteral("gsync_adjust")), QStringLiteral("30"));
    EXPECT_EQ(store.value(QStringLiteral("S_Start")),
              QStringLiteral("8,") + QStringLiteral("-1,").repeated(19));
    EXPECT_EQ(store.value(QStringLiteral("S_End")), QStringLiteral("9,") + QStringLiteral("0,").repeated(19));
    EXPECT_EQ(store.value(QStringLiteral("S_Days")),
              QStringLiteral("8,") + QStringLiteral("0,").repeated(19));
    EXPECT_FALSE(editor->closed()) << "SAVE keeps the window open";
}

TEST_F(ScheduleEditorTest, StoredAdjustmentBeyondTheSliderIsReportedAndTheSetUpGoesOn) {
    state.SyncAdjust = 45;
    // Two identical all-day Sunday entries ensure a conflict mark if the scan after the error
    // runs.
    table[0] = entry(0, 5760, 4, 8, 1, 1);
    table[1] = entry(0, 5760, 4, 8, 2, 1);
    open();
    // Setting the slider to 45 fails inside set-up; that becomes one message titled Form_SetUp
    // carrying "Invalid property value", and the slider stays 0.
    ASSERT_EQ(ask.questions.size(), 1);
    EXPECT_EQ(ask.questions[0].first, QStringLiteral("Form_SetUp"));
    EXPECT_TRUE(ask.questions[0].second.contains(QStringLiteral("Invalid property value")));
    EXPECT_EQ(form().HS_Sync_adjust.value, 0);
    EXPECT_EQ(state.SyncAdjust, 45) << "nothing the operator did changes it";
    EXPECT_EQ(form().Command1[0].backColour, ScheduleEditor::kDayConflict) << "the scan after it still ran";
    // refreshing is cleared even though the set-up hit the error.
    EXPECT_FALSE(editor->refreshing());
}

TEST_F(ScheduleEditorTest, MenuOpensTheEditorModallyUnderTheBusyPointerAndReloadsItEachTime) {
    MainForm main = DesignMainForm();
    main.link.lblUpLoadStatus.caption = QStringLiteral("Uploaded");
    int shown = 0;
    // The callback runs while the modal window is shown: it checks the busy pointer and open
    // state, sets all days of row 0, ticks the clock once, then exits.
    ScheduleMenu menu(
        state, model, ScheduleMenu::FormParts{main.menus, main.window, main.link.lblUpLoadStatus}, settings,
        table, ask, time, time, [&](ScheduleEditor& e) {
            ++shown;
            EXPECT_EQ(main.window.pointer, MousePointer::Busy);
            EXPECT_TRUE(state.ScheduleEditorOpen);
            EXPECT_EQ(&e, menu.editor());
            // On the second opening row 0 already has all days, yet the All button starts empty,
            // showing that the form is built anew.
            EXPECT_EQ(e.form().Command2[0].caption, QString()) << "every opening starts from a fresh set-up";
            e.Command2_Click(0);
            time.advance(1000);
            EXPECT_EQ(e.form().lblCurrentTime.caption, time.now().toString(QStringLiteral("H:mm:ss")));
            e.mnuExit_Click();
        });
    menu.mnuScheduleEdit_Click(0);
    EXPECT_EQ(shown, 1);
    // Opening the editor clears the upload status, and closing restores the pointer and clears the
    // open state and editor pointer.
    EXPECT_EQ(main.link.lblUpLoadStatus.caption, QString());
    EXPECT_EQ(main.window.pointer, MousePointer::Default);
    EXPECT_FALSE(state.ScheduleEditorOpen);
    EXPECT_EQ(menu.editor(), nullptr);
    EXPECT_EQ(table[0].dayMask(), 127) << "closing undoes nothing";
    menu.mnuScheduleEdit_Click(0);
    EXPECT_EQ(shown, 2);
}

TEST_F(ScheduleEditorTest, LockAndTrimMenusToggleStoreAndTakeEffectAtTheNextOpening) {
    MainForm main = DesignMainForm();
    bool lockedInside = false;
    bool trimInside = false;
    ScheduleMenu menu(state, model,
                      ScheduleMenu::FormParts{main.menus, main.window, main.link.lblUpLoadStatus}, settings,
                      table, ask, time, time, [&](ScheduleEditor& e) {
                          lockedInside = e.form().lblLocked.visible;
                          trimInside = e.form().HS_Sync_adjust.visible;
                      });
    main.link.lblUpLoadStatus.caption = QStringLiteral("x");
    // Menu item 1 is the lock: it toggles ScheduleLocked, the check mark and the stored Locked
    // text, and clears the upload status.
    menu.mnuScheduleEdit_Click(1);
    EXPECT_TRUE(state.ScheduleLocked);
    EXPECT_TRUE(main.menus.mnuScheduleEdit[1].checked);
    EXPECT_EQ(store.value(QStringLiteral("Locked")), QStringLiteral("True"));
    EXPECT_EQ(main.link.lblUpLoadStatus.caption, QString());
    // MnuSyncSlider toggles SyncSliderShown, its check mark and g_sched_slider_visible.
    menu.MnuSyncSlider_Click();
    EXPECT_TRUE(state.SyncSliderShown);
    EXPECT_TRUE(main.menus.MnuSyncSlider.checked);
    EXPECT_EQ(store.value(QStringLiteral("g_sched_slider_visible")), QStringLiteral("True"));
    // Neither toggle reaches an open editor; the next opening picks both up.
    menu.mnuScheduleEdit_Click(0);
    EXPECT_TRUE(lockedInside);
    EXPECT_TRUE(trimInside);

    menu.mnuScheduleEdit_Click(1);
    menu.MnuSyncSlider_Click();
    EXPECT_FALSE(main.menus.mnuScheduleEdit[1].checked);
    EXPECT_FALSE(main.menus.MnuSyncSlider.checked);
    EXPECT_EQ(store.value(QStringLiteral("Locked")), QStringLiteral("False"));
    EXPECT_EQ(store.value(QStringLiteral("g_sched_slider_visible")), QStringLiteral("False"));
    menu.mnuScheduleEdit_Click(0);
    EXPECT_FALSE(lockedInside);
    EXPECT_FALSE(trimInside);
}

TEST_F(ScheduleEditorTest, TakeSchedulerColoursTheOpenEditorsRowsThroughTheMenu) {
    MainForm main = DesignMainForm();
    ErrorFrame errors{main.error};
    LinkSession session{main.link, state};
    CommandBuilder builder{state,
                           model,
                           session,
                           main.panel,
                           main.link.lblUpLoadStatus,
                           settings,
                           errors,
                           [](const QByteArray&) {},
                           {}};
    std::unique_ptr<ScheduleMenu> menu;
    TakeSchedulerHooks hooks;
    // The scheduler is built before the menu, so its hook reaches the menu through the unique_ptr,
    // which is set before the first tick.
    hooks.editorRowColours = [&](int i, Colour tOn, Colour repeat) {
        menu->editorRowColours(i, tOn, repeat);
    };
    TakeScheduler scheduler{
        state,    TakeScheduler::FormParts{main.strip, main.panel, main.menus, main.link.lblUpLoadStatus},
        settings, errors,
        builder,  table,
        time,     time,
        hooks};
    table[0] = entry(0, 5760, 4, 8, 1, 127);
    Colour tOnWhileOpen = 0;
    int rendersWhileOpen = 0;
    menu = std::make_unique<ScheduleMenu>(
        state, model, ScheduleMenu::FormParts{main.menus, main.window, main.link.lblUpLoadStatus}, settings,
        table, ask, time, time, [&](ScheduleEditor& e) {
            e.setView({[&] { ++rendersWhileOpen; }, {}});
            // 10:00:10 is 2400 whole 15-second steps into the day, a multiple of entry 1's Repeat
            // of 8; the one-second advance lets the scheduler colour row 0 through the hook.
            time.setNow(QDateTime(QDate(2026, 1, 5), QTime(10, 0, 10)));
            time.advance(1000);
            tOnWhileOpen = e.form().txtTON[0].backColour;
        });
    // Turns the scheduler on before the editor opens.
    scheduler.mnuScheduleOnOff_Click();
    menu->mnuScheduleEdit_Click(0);
    EXPECT_EQ(tOnWhileOpen, colours::Rgb(255, 255, 0)) << "yellow while the entry is on";
    EXPECT_GT(rendersWhileOpen, 0);
    // After the editor closes, a tick must go through the hook with no editor to colour.
    time.advance(1000); // the editor is gone: the hook has nothing to colour
    EXPECT_EQ(menu->editor(), nullptr);
}

TEST_F(ScheduleEditorTest, FileMenuExportsTheTableAsShownAndImportsOnlyWhatTheOperatorAccepts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("week.json"));
    table[0] = entry(240, 480, 4, 8, 1, 0b10);
    state.SyncAdjust = 2;
    open();
    // Export: what the editor shows, saved or not.
    editor->Command2_Click(0);
    ask.fileAnswers = {path};
    editor->mnuExport_Click();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), ScheduleToJson(table, 2));
    // No S_Days key is written by an export.
    EXPECT_FALSE(store.value(QStringLiteral("S_Days"))) << "an export stores nothing";

    // The file gains an entry that overlaps entry 1; the operator sees that and cancels.
    ScheduleTable changed = table;
    // The file differs in entry 5 (index 4): Start 244, which is 1:01:00, Monday, logo 2, and a
    // trim of -3.
    changed[4] = entry(244, 300, 4, 8, 2, 0b10);
    QString error;
    ASSERT_TRUE(WriteWholeFile(path, ScheduleToJson(changed, -3), error));
    ask.fileAnswers = {path};
    // The scripted operator answers Cancel to the import summary.
    ask.okAnswers = {false};
    editor->mnuImport_Click();
    // The summary names each change, including the trim, and the overlap the new entry makes with
    // entry 1.
    ASSERT_EQ(ask.questions.size(), 1);
    EXPECT_EQ(ask.questions[0].first, QStringLiteral("Import Schedule"));
    EXPECT_TRUE(ask.questions[0].second.contains(QLatin1String("entry 5 and the PC sync trim (2 s to -3 s)")))
        << ask.questions[0].second.toStdString();
    EXPECT_TRUE(
        ask.questions[0].second.contains(QLatin1String("Monday 01:01:00 to 01:01:15: entries 1 and 5")));
    EXPECT_EQ(table[4].Start, -1) << "cancelled: nothing changes";
    EXPECT_EQ(state.SyncAdjust, 2);
    EXPECT_FALSE(store.value(QStringLiteral("S_Start")));

    // Accepted: the table, the trim and the stored keys are the file's, the rows show it.
    ask.fileAnswers = {path};
    ask.okAnswers = {true};
    // Accepted: the trim -3 shows as slider 3 and is stored as text; row 5 reads 244 as 1:01:00
    // and 300 as 1:15:00.
    editor->mnuImport_Click();
    EXPECT_EQ(table.columns(), changed.columns());
    EXPECT_EQ(state.SyncAdjust, -3);
    EXPECT_EQ(store.value(QStringLiteral("S_Start")), changed.columns()[0]);
    EXPECT_EQ(store.value(QStringLiteral("gsync_adjust")), QStringLiteral("-3"));
    EXPECT_EQ(rowTexts(4), (QStringList{"1:01:00 ", "0:01:00 ", "0:02:00 ", "1:15:00 ", "2"}));
    EXPECT_EQ(form().HS_Sync_adjust.value, 3);
    EXPECT_EQ(form().txtLogo[4].foreColour, ScheduleEditor::kLogoConflict) << "the scan ran on the new table";
}

TEST_F(ScheduleEditorTest, AFaultyFileIsNamedWithItsLineAndChangesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.json"));
    // Builds a file from the all-Off table and gives entry 2 a start past the day's end; the
    // replace depends on the exact text ScheduleToJson writes, so if the pattern stops matching,
    // the message check below fails.
    QByteArray text = ScheduleToJson(table, 0);
    text.replace(R"({"entry": 2, "start": "off")", R"({"entry": 2, "start": "25:00:00")");
    QString error;
    ASSERT_TRUE(WriteWholeFile(path, text, error));
    open();
    const ScheduleTable before = table;
    ask.fileAnswers = {path};
    editor->mnuImport_Click();
    ASSERT_EQ(ask.questions.size(), 1);
    EXPECT_TRUE(ask.questions[0].second.contains(QLatin1String("line 7: entry 2: start takes")))
        << ask.questions[0].second.toStdString();
    // A refused file leaves the table and the store as they were.
    EXPECT_EQ(table.columns(), before.columns());
    EXPECT_FALSE(store.value(QStringLiteral("S_Start")));
}

TEST_F(ScheduleEditorTest, NotesSayWhichEntriesOverlapWhenWhichNeverGoOnAirAndWhenSaveStored) {
    // Saturday 19:30 to 20:00 (steps of 15 s): entries 2 and 4 are both on throughout.
    table[1] = entry(4680, 4800, 120, 120, 1, 0b1000000);
    table[3] = entry(4680, 4800, 120, 120, 2, 0b1000000);
    // Entry 6 has a logo, a start and a day, yet an on-phase of nothing.
    table[5] = entry(0, 5760, 0, 8, 3, 0b0000001);
    open();
    const QString overlap = QStringLiteral("Entries 2 and 4 overlap on Saturday 19:30-20:00");
    // Entries are numbered from 1 in notes; here the overlap note comes before the never-on-air
    // note.
    EXPECT_EQ(editor->notes(),
              (QStringList{overlap, QStringLiteral("Entry 6 is never on air: its T-ON is 0")}));
    // conflictsOf takes a 0-based row and a day: row 3 is entry 4, day 6 is Saturday, and day 5
    // has no conflict.
    EXPECT_EQ(editor->conflictsOf(3, 6), QStringList{overlap}) << "the marked day button's tooltip";
    EXPECT_TRUE(editor->conflictsOf(3, 5).isEmpty());
    EXPECT_TRUE(editor->conflictsOf(0, 6).isEmpty());

    // SAVE appends a note stamped with the virtual clock's time.
    editor->cmdButtons_Click(1);
    EXPECT_EQ(editor->notes().last(), QStringLiteral("Schedule saved at 09:05:07"));
}

TEST_F(ScheduleEditorTest, ATypedTimeIsTakenAsTheSliderWouldSetItOrRefusedWithTheReason) {
    open();
    struct Case {
        int field;
        const char* typed;
        int value;           // the row's value afterwards, in 15-second steps
        const char* refusal; // the start of the message, or nullptr when taken
    };
    // Cases run in order on row 1 and each refused case leaves the previous value: "19:30" is
    // 70200 s, 4680 steps; " 20:00:15 " is trimmed to 4801; "0:07:45" is 465 s, 31 steps; 0:07:40
    // is refused naming its neighbouring steps; "off" sets End -1.
    const Case cases[] = {
        {kStart, "19:30", 4680, nullptr},
        {kEnd, " 20:00:15 ", 4801, nullptr},
        {kTOn, "0:07:45", 31, nullptr},
        {kTOn, "0:07:40", 31, "Times go in steps of 15 seconds: 0:07:30 or 0:07:45, not 0:07:40."},
        {kTOn, "3:00:00", 31, "The T-ON goes from 0:00:00 to 2:00:00."},
        {kStart, "24:00", 4680, "The start goes from 0:00:00 to 23:59:45."},
        {kRepeat, "soon", 31, "'soon' is no time"},
        {kEnd, "off", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ask.questions.clear();
        // typeTime returns whether the text was taken, and it selects the row either way.
        EXPECT_EQ(editor->typeTime(1, c.field, QLatin1String(c.typed)), c.refusal == nullptr);
        EXPECT_EQ(editor->selectedRow(), 1);
        EXPECT_EQ(sliders()[std::size_t(c.field)], c.value);
        if (c.refusal)
            EXPECT_TRUE(!ask.questions.isEmpty() &&
                        ask.questions.last().second.startsWith(QLatin1String(c.refusal)))
                << (ask.questions.isEmpty() ? std::string() : ask.questions.last().second.toStdString());
        else
            EXPECT_TRUE(ask.questions.isEmpty());
    }
    // The row is what the sliders made of it: Repeat followed T-ON up, an end of Off took the start with it.
    EXPECT_EQ(table[1].TOn, 31);
    // Repeat started at 0, so T-ON 31 raised it to 31, and End Off made Start -1 through the
    // slider rule.
    EXPECT_EQ(table[1].Repeat, 31);
    EXPECT_EQ(table[1].End, -1);
    EXPECT_EQ(form().txtTON[1].text, FormatScheduleTime(31));
}

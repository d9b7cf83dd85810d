#pragma once

#include "core/Operator.h"
#include "core/form/MainForm.h"
#include "core/form/ScheduleEditorForm.h"
#include "core/settings/Settings.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "core/time/Clock.h"
#include "core/time/TimerService.h"
#include "schedule/ConflictScan.h"
#include "schedule/ScheduleRecovery.h"
#include "schedule/ScheduleTable.h"

#include <functional>
#include <memory>

namespace hdv {

/// What the window that shows the editor wants to hear about besides the operator's own events.
struct ScheduleEditorView {
    /// The form changed outside an operator event (Timer1, the take scheduler's colours): render it.
    std::function<void()> changed;
    /// Draw the form now: the conflict scan holds the thread, and its green "Auto Scan" must show meanwhile.
    std::function<void()> repaintNow;
};

/// The schedule editor "RORU Take Scheduler": edits the shared schedule table in place, so the take scheduler
/// and the timing upload see every change at once; only SAVE stores it.
class ScheduleEditor {
public:
    ScheduleEditor(SharedState& state, const DeviceModel& model, ScheduleTable& table, Settings& settings,
                   Operator& ask, const Clock& clock, TimerService& timers);
    ~ScheduleEditor();
    ScheduleEditor(const ScheduleEditor&) = delete;
    ScheduleEditor& operator=(const ScheduleEditor&) = delete;

    ScheduleEditorForm& form() { return m_form; }
    const ScheduleEditorForm& form() const { return m_form; }
    void setView(ScheduleEditorView view) { m_view = std::move(view); }
    /// Where unsaved changes are kept as they are made (none by default). Set before Form_Load, which
    /// offers to restore what a crash left.
    void setRecovery(ScheduleRecovery* recovery) { m_recovery = recovery; }

    /// Fills the window, selects no row, marks the editor open and starts Timer1.
    void Form_Load();
    /// Marks the editor closed for the take scheduler and stops Timer1. Runs once; the destructor runs it
    /// too.
    void Form_Unload();
    /// Fills every control from the table (also run by Form_Load).
    void Form_SetUp();

    // Operator events.
    void Option1_Click(int row);
    void VScroll1_Change(int slider);
    void VScroll1_Scroll(int slider);
    void txtStart_Click(int row);
    void txtTON_Click(int row);
    void txtOFF_Click(int row);
    void txtEnd_Click(int row);
    void txtLogo_MouseDown(int row);
    void txtLogo_DblClick(int row);
    void Command1_Click(int button);
    void Command2_Click(int row);
    /// 0 EXIT, 1 SAVE.
    void cmdButtons_Click(int index);
    void cmdScan_Click();
    void chkAutoScan_Click();
    void HS_Sync_adjust_Change();
    /// File > Import: a schedule file replaces the table and is stored, once the operator has accepted
    /// what it changes and the conflicts it brings. Refused while the schedule is locked.
    void mnuImport_Click();
    /// File > Export: the table as shown (saved or not) and the trim, to a schedule file.
    void mnuExport_Click();
    void mnuExit_Click();
    void Timer1_Timer();

    /// Applies slider k to the selected row, keeping Start below End and Repeat at or above T-ON.
    void VScroll_Do(int slider);
    /// The operator typed a time into a row's field (0 Start, 1 T-ON, 2 Repeat, 3 End): H:MM:SS or H:MM in
    /// 15-second steps within the slider's range ("Off" where the slider has it). Taken as a move of the
    /// slider to that step would be, so the row and the stored values are exactly the slider's; otherwise
    /// the operator is told why and nothing changes. False when refused.
    bool typeTime(int row, int field, const QString& text);
    /// Advances the logo of a row: Off, 1 .. the model's slot limit, Off.
    void txtLogo_Do(int row);
    /// Marks the day buttons and logo fields of entries that are on together with another entry.
    void ScanForConflicts();
    /// What the last scan found, in words, and when the schedule was last saved: the lines under the
    /// table ("Entries 2 and 4 overlap on Saturday 19:30-20:00", "Entry 3 is never on air: its T-ON is 0",
    /// "Schedule saved at 14:02:31").
    QStringList notes() const;
    /// The overlaps the last scan found for an entry on a day (0 = Sunday), one sentence each: the day
    /// button's tooltip.
    QStringList conflictsOf(int entry, int day) const;

    /// The take scheduler's colours for an entry's T-ON and Repeat fields.
    void setRowColours(int entry, Colour txtTON, Colour txtOFF);

    /// Set by EXIT and File > Exit; the window then closes.
    bool closed() const { return m_closed; }
    /// The selected row; kNoRow when none.
    int selectedRow() const { return m_row; }
    bool refreshing() const { return m_refreshing; }
    /// What the week picture beside the rows shows.
    const ScheduleTable& table() const { return m_table; }
    std::int32_t syncAdjust() const { return m_state.SyncAdjust; }
    const Clock& clock() const { return m_clock; }
    int scanCountdown() const { return m_scanCountdown; }
    const Timer& timer() const { return *m_timer; }

    static constexpr int kTimerMilliseconds = 500;
    /// Auto Scan scans on the tick after this many quiet ticks: every 2.5 s.
    static constexpr int kScanTicks = 4;
    static constexpr Colour kDayClear = 0x8000000E; // highlight text
    static constexpr Colour kDayConflict = colours::Rgb(255, 128, 128);
    static constexpr Colour kLogoClear = colours::WindowText;
    static constexpr Colour kLogoConflict = colours::Red;
    static constexpr Colour kScanning = colours::Green;
    static constexpr Colour kScanIdle = colours::White;

private:
    int lastRow() const;
    void selectRow(int row);
    /// Sets a slider as code does: a value it cannot show is refused with an error, a new value raises the
    /// slider's change event as the operator's move would.
    void setSlider(ScrollBar& bar, int value, const std::function<void()>& change);
    void setVScroll(int slider, int value);
    void showLogo(int row);
    void notifyChanged();
    /// The table or the trim changed: the recovery file follows on the next tick.
    void edited() { m_recoveryDue = true; }
    /// Brings the recovery file in line with the table now.
    void keepUnsaved();
    /// At opening: what an earlier run left unsaved, offered to the operator.
    void offerRecovery();
    QByteArray scheduleText() const;
    /// The table and trim were just stored: they are no longer unsaved.
    void storedNow();
    /// The routine's own error trap: a failure is shown with the routine's name as title, and the routine
    /// goes on with its next step.
    void trap(const char* routine, const std::function<void()>& step);

    SharedState& m_state;
    const DeviceModel& m_model;
    ScheduleTable& m_table;
    Settings& m_settings;
    Operator& m_ask;
    const Clock& m_clock;
    std::unique_ptr<Timer> m_timer;
    ScheduleEditorView m_view;
    ScheduleEditorForm m_form = DesignScheduleEditorForm();

    int m_row = ScheduleEditorForm::kNoRow;
    bool m_refreshing = false;
    int m_scanCountdown = 0;
    bool m_scanning = false;
    std::vector<ConflictSpan> m_conflicts; // as the last scan found them
    QList<int> m_neverOnAir;               // likewise
    QString m_savedAt;                     // "14:02:31" after a SAVE
    bool m_logoPress = false;
    bool m_loaded = false;
    bool m_closed = false;
    ScheduleRecovery* m_recovery = nullptr;
    bool m_recoveryDue = false;
    bool m_recoveryFailed = false;
};

/// Runs the editor window modally and returns once it has closed.
using ShowScheduleEditor = std::function<void(ScheduleEditor& editor)>;

/// The main menu's entries for the editor: "Schedule &View", "Schedule &Lock" and "SchedulerTiming trim".
class ScheduleMenu {
public:
    /// The parts of the main window the menu entries touch.
    struct FormParts {
        MenuBarForm& menus;
        WindowState& window; // the busy pointer while the editor is open
        Label& lblUpLoadStatus;
    };

    ScheduleMenu(SharedState& state, const DeviceModel& model, FormParts form, Settings& settings,
                 ScheduleTable& table, Operator& ask, const Clock& clock, TimerService& timers,
                 ShowScheduleEditor showScheduleEditor, QString recoveryFile = {});
    ~ScheduleMenu();

    /// 0 "Schedule &View": the editor, modally, under the busy pointer. 1 "Schedule &Lock".
    void mnuScheduleEdit_Click(int index);
    /// "SchedulerTiming trim": whether the editor shows its PC sync slider, from its next opening.
    void MnuSyncSlider_Click();

    /// For the take scheduler's hook: colours an entry's fields while the editor is open, else nothing.
    void editorRowColours(int entry, Colour txtTON, Colour txtOFF);
    /// The open editor, or null.
    ScheduleEditor* editor() const { return m_editor.get(); }

private:
    void viewSchedule();
    void toggleLock();

    SharedState& m_state;
    const DeviceModel& m_model;
    FormParts m_form;
    Settings& m_settings;
    ScheduleTable& m_table;
    Operator& m_ask;
    const Clock& m_clock;
    TimerService& m_timers;
    ShowScheduleEditor m_show;
    /// Outlives each opening of the editor: it knows the stored schedule and what the file holds.
    ScheduleRecovery m_recovery;
    std::unique_ptr<ScheduleEditor> m_editor;
};

} // namespace hdv

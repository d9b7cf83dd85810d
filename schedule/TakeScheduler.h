#pragma once

#include "core/form/MainForm.h"
#include "core/settings/Settings.h"
#include "core/state/SharedState.h"
#include "core/time/Clock.h"
#include "core/time/TimerService.h"
#include "link/CommandRequests.h"
#include "link/ErrorFrame.h"
#include "schedule/ScheduleTable.h"

#include <functional>
#include <memory>

namespace hdv {

/// Whether the command builder would accept a request now: it refuses silently while loading, while the link
/// is paused and while it is building another command.
bool canBuild(const SharedState& state);

/// What the scheduler drives beyond the main window's form. Every member may be left empty.
struct TakeSchedulerHooks {
    /// The strip's click handling for a slot, run after the scheduler selected it.
    std::function<void(int slot)> optLOGO_Click;
    /// While the schedule editor is open: the back colours of an entry's T-ON and Repeat fields.
    std::function<void(int entry, Colour txtTON, Colour txtOFF)> editorRowColours;
    /// After every tick of the schedule timer, e.g. to render the form.
    std::function<void()> ticked;
};

/// The PC-side take scheduler: while running, every 500 ms tick evaluates the schedule table against the PC
/// clock, alternating a logo pass eight seconds ahead (Select Logo) with a take pass (TAKE ON / TAKE OFF).
class TakeScheduler {
public:
    TakeScheduler(SharedState& state, MainForm& form, Settings& settings, ErrorFrame& errors,
                  CommandRequests& commands, ScheduleTable& table, const Clock& clock, TimerService& timers,
                  TakeSchedulerHooks hooks = {});
    ~TakeScheduler();

    /// Start-up: the timer follows the stored on/off state (the load step sets the flag, menu and label).
    void setTimerRunning(bool running);
    /// "Scheduler O&N/OFF".
    void mnuScheduleOnOff_Click();
    /// One tick of tmrSchedule: flip the pass, evaluate, blink "Running".
    void tmrSchedule_Timer();
    /// One evaluation of the whole table for the current pass.
    void Scan_Schedule();

    bool lookAheadPass() const { return m_lookAhead; }
    /// The slot the logo pass selected last; 0 before the first selection.
    int currentLogo() const { return m_currentLogo; }
    const Timer& timer() const { return *m_timer; }

    static constexpr int kIntervalMilliseconds = 500;
    /// The logo pass looks this many seconds ahead, so the device shows the right logo when the take comes.
    static constexpr int kLookAheadSeconds = 8;

private:
    void logoPass(const ScheduleEntry& entry, bool active);
    void takePass(int index, ScheduleEntry& entry, bool active);

    SharedState& m_state;
    MainForm& m_form;
    Settings& m_settings;
    ErrorFrame& m_errors;
    CommandRequests& m_commands;
    ScheduleTable& m_table;
    const Clock& m_clock;
    TakeSchedulerHooks m_hooks;
    std::unique_ptr<Timer> m_timer;

    /// What an evaluation was doing when it failed; the error title names it by its marker
    /// ("Scan_Schedule x5a"). Only steps that call out of the scheduler can fail.
    enum class ScanStep {
        Evaluating,      // x0: the clock and the entries' windows
        SelectingLogo,   // x5a
        TakingOn,        // x5d
        ColouringOnRow,  // x6
        TakingOff,       // x7
        ColouringOffRow, // x8
        ColouringIdleRow // x9: an entry without logo or start
    };
    static QLatin1String markerOf(ScanStep step);

    bool m_lookAhead = false;
    int m_currentLogo = 0;
    ScanStep m_step = ScanStep::Evaluating;
};

} // namespace hdv

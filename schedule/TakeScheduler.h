#pragma once

#include "core/form/MainForm.h"
#include "core/settings/Settings.h"
#include "core/state/SharedState.h"
#include "core/time/Clock.h"
#include "core/time/TimerService.h"
#include "link/CommandRequests.h"
#include "link/ErrorFrame.h"
#include "schedule/ScheduleTable.h"
#include "schedule/ScheduleTime.h"

#include <functional>
#include <memory>
#include <optional>

namespace hdv {

/// What the scheduler drives beyond the main window's form. Every member may be left empty.
struct TakeSchedulerHooks {
    /// The strip's click handling for a slot, run after the scheduler selected it.
    std::function<void(int slot)> optLOGO_Click;
    /// While the schedule editor is open: the back colours of an entry's T-ON and Repeat fields.
    std::function<void(int entry, Colour txtTON, Colour txtOFF)> editorRowColours;
    /// After every tick of the schedule timer, e.g. to render the form.
    std::function<void()> ticked;
    /// What the scheduler did on its own account (a clock jump), for the operator's message log.
    std::function<void(const QString& text)> note;
};

/// The PC-side take scheduler: while running, every 500 ms tick evaluates the schedule table against the PC
/// clock, alternating a logo pass eight seconds ahead (Select Logo) with a take pass (TAKE ON / TAKE OFF).
class TakeScheduler {
public:
    /// The parts of the main window that show what the scheduler does.
    struct FormParts {
        LogoStripForm& strip;
        ControlPanelForm& panel;
        MenuBarForm& menus;
        Label& lblUpLoadStatus;
    };

    TakeScheduler(SharedState& state, FormParts form, Settings& settings, ErrorFrame& errors,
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
    /// The PC clock moved this far against the time that really passed between two ticks: it was set (an
    /// NTP step, the operator) or the PC slept. Less is left to the ordinary evaluation.
    static constexpr std::int64_t kClockJumpMilliseconds = 2000;

private:
    /// The instant (seconds since the epoch) the table is evaluated at: the PC clock with the sync
    /// adjustment, plus the look-ahead on a logo pass.
    std::int64_t evaluationInstant(const QDateTime& now, bool lookAhead) const;
    /// Whether an entry is active at the point: eligible that day, in its window and in an on-phase.
    static bool activeAt(const ScheduleEntry& entry, const ScheduleTime& time,
                         const ScheduleTime::Point& point);
    /// How far the clock jumped since the last tick (0 when it did not), in milliseconds.
    std::int64_t clockJump();
    /// After a clock jump: the logo and the take as they should be now, at most one command each, without
    /// replaying what the jump passed over. False when the builder cannot send now (retried next tick).
    bool catchUp(std::int64_t jumpedMilliseconds);
    void selectLogo(int logo);
    void logoPass(const ScheduleEntry& entry, bool active);
    void takePass(int index, ScheduleEntry& entry, bool active);

    SharedState& m_state;
    FormParts m_form;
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
    /// The last TAKE the scheduler sent, while it knows one.
    std::optional<bool> m_takeSent;
    /// The wall clock and the steady clock at the last tick, to tell a jump from passing time.
    std::optional<std::pair<std::int64_t, std::int64_t>> m_lastTick;
    std::int64_t m_pendingJump = 0;
    LocalClockCache m_localClock;
    ScanStep m_step = ScanStep::Evaluating;
};

} // namespace hdv

/*
 * Runs the PC take schedule on a repeating timer. Ticks alternate between a logo pass and a take
 * pass. The logo pass is evaluated at the instant shifted by kLookAheadSeconds and selects each
 * active entry's logo. The take pass, at the current instant, sends TAKE ON or TAKE OFF where an
 * entry's activity differs from its Taken flag. When the wall clock moves against the steady clock
 * by kClockJumpMilliseconds or more, the tick instead runs catchUp, which sets the logo, the take
 * and every Taken flag straight to what the schedule wants now. m_step names the stage reached, so
 * a caught exception is reported with its marker.
 */
#include "schedule/TakeScheduler.h"

#include "core/Logging.h"
#include "core/settings/ValueRules.h"
#include "core/text/ByteEncoding.h"

#include <array>
#include <cstdlib>
#include <exception>

namespace hdv {
namespace {

constexpr Colour kYellow = colours::Rgb(255, 255, 0);
constexpr Colour kBlue = colours::Rgb(0, 0, 255);
QString DurationText(std::int64_t milliseconds) {
    // Rounded to the nearest second: 1499 ms gives 0:00:01, 1500 ms gives 0:00:02; hours keep
    // counting past a day.
    const std::int64_t seconds = (milliseconds + 500) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

/// Every slot a model has has its place in the strip and the logo menu; a stored logo number beyond them
/// is still sent to the device, just without a control to colour.
bool hasControl(int slot) {
    // Slot 0 and negative slots never have a control; HasSlotPlace decides for the rest.
    return slot >= 1 && HasSlotPlace(slot);
}

} // namespace

TakeScheduler::TakeScheduler(SharedState& state, FormParts form, Settings& settings, ErrorFrame& errors,
                             CommandRequests& commands, ScheduleTable& table, const Clock& clock,
                             TimerService& timers, TakeSchedulerHooks hooks)
    : m_state(state), m_form(form), m_settings(settings), m_errors(errors), m_commands(commands),
      m_table(table), m_clock(clock), m_hooks(std::move(hooks)),
      m_timer(timers.createTimer(QStringLiteral("tmrSchedule"), kIntervalMilliseconds)) {
    m_timer->setHandler([this] {
        tmrSchedule_Timer();
        if (m_hooks.ticked)
            m_hooks.ticked();
    });
}

TakeScheduler::~TakeScheduler() = default;

void TakeScheduler::setTimerRunning(bool running) {
    // A timer that starts from stopped has no previous tick worth comparing, so none is kept.
    if (running && !m_timer->isEnabled())
        m_lastTick.reset();
    m_timer->setEnabled(running);
}

void TakeScheduler::mnuScheduleOnOff_Click() {
    m_form.lblUpLoadStatus.caption.clear();
    const bool running = !m_state.SchedulerRunning;
    m_state.SchedulerRunning = running;
    m_settings.writeBool(settings::ScheduleOn, running);
    m_form.menus.mnuScheduleOnOff.checked = running;
    // Time spent switched off is no clock jump.
    m_lastTick.reset();
    m_timer->setEnabled(running);
    m_form.panel.lblRunning.visible = running;
    // Switching off sends nothing: a take that is on stays on at the device.
    for (int slot = 1; slot <= 4; ++slot) {
        // In either direction slots 1 to 4 lose their logo highlight and take marker; Taken flags
        // and m_currentLogo stay as they are.
        m_form.strip.optLOGO[std::size_t(slot)].foreColour = colours::White;
        m_form.strip.Shape1[std::size_t(slot)].visible = false;
    }
}

void TakeScheduler::tmrSchedule_Timer() {
    // Each pass runs on every second tick: logos when m_lookAhead is true, takes on the tick
    // after.
    m_lookAhead = !m_lookAhead;
    // Jumps add up while catchUp cannot send, and no ordinary scan runs until one has gone
    // through.
    m_pendingJump += clockJump();
    if (m_pendingJump == 0)
        Scan_Schedule();
    else if (catchUp(m_pendingJump))
        m_pendingJump = 0;
    Label& running = m_form.panel.lblRunning;
    running.foreColour = running.foreColour != kYellow ? kYellow : kBlue;
}

// The marker is added to a scan error's text to tell which stage failed; a value outside the
// switch gives x0.
QLatin1String TakeScheduler::markerOf(ScanStep step) {
    switch (step) {
    case ScanStep::Evaluating:
        return QLatin1String("x0");
    case ScanStep::SelectingLogo:
        return QLatin1String("x5a");
    case ScanStep::TakingOn:
        return QLatin1String("x5d");
    case ScanStep::ColouringOnRow:
        return QLatin1String("x6");
    case ScanStep::TakingOff:
        return QLatin1String("x7");
    case ScanStep::ColouringOffRow:
        return QLatin1String("x8");
    case ScanStep::ColouringIdleRow:
        return QLatin1String("x9");
    }
    return QLatin1String("x0");
}

std::int64_t TakeScheduler::evaluationInstant(const QDateTime& now, bool lookAhead) const {
    // Seconds since the epoch plus SyncAdjust seconds, rounded half to even: with SyncAdjust 0,
    // 1000.5 s gives 1000 and 1001.5 s gives 1002.
    std::int64_t instant = std::int64_t(
        rules::RoundHalfEven(double(now.toMSecsSinceEpoch()) / 1000.0 + double(m_state.SyncAdjust)));
    return lookAhead ? instant + kLookAheadSeconds : instant;
}

bool TakeScheduler::activeAt(const ScheduleEntry& entry, const ScheduleTime& time,
                             const ScheduleTime::Point& point) {
    // Day flag, then window, then on-phase, all judged at the same Point so the three tests agree
    // on the time.
    return entry.eligibleOn(point.day) && time.inWindow(entry, point) && time.onPhase(entry, point);
}

void TakeScheduler::Scan_Schedule() {
    m_step = ScanStep::Evaluating;
    try {
        const QDateTime now = m_clock.now();
        const std::int64_t instant = evaluationInstant(now, m_lookAhead);
        const ScheduleTime time(m_localClock.around(now, instant));
        const ScheduleTime::Point point = time.pointAt(instant);

        // Entries go in index order, so when several are active and sending is allowed the logo
        // pass ends on the highest-numbered one's logo.
        for (int i = 0; i < ScheduleTable::kEntries; ++i) {
            m_step = ScanStep::Evaluating;
            ScheduleEntry& entry = m_table[i];
            const bool active = activeAt(entry, time, point);
            if (m_lookAhead)
                logoPass(entry, active);
            else
                takePass(i, entry, active);
        }
    } catch (const std::exception& failure) {
        m_errors.ShowError(QString::fromLocal8Bit(failure.what()),
                           QStringLiteral("Scan_Schedule ") + markerOf(m_step));
    }
}

std::int64_t TakeScheduler::clockJump() {
    // While switched off the timer does not tick; the first tick after switching on has nothing to compare.
    if (!m_timer->isEnabled()) {
        m_lastTick.reset();
        return 0;
    }
    const std::int64_t wall = m_clock.now().toMSecsSinceEpoch();
    const std::int64_t steady = m_clock.steadyMilliseconds();
    std::int64_t jumped = 0;
    // Wall time gained minus steady time gained: wall +3,610,000 ms against steady +10,000 ms
    // gives 3,600,000, a jump forward; anything smaller in size than kClockJumpMilliseconds counts
    // as none.
    if (m_lastTick)
        jumped = (wall - m_lastTick->first) - (steady - m_lastTick->second);
    // Kept on every enabled tick, so each jump is measured once, against the tick before it.
    m_lastTick = std::pair{wall, steady};
    return std::abs(jumped) >= kClockJumpMilliseconds ? jumped : 0;
}

bool TakeScheduler::catchUp(std::int64_t jumpedMilliseconds) {
    // False leaves the pending jump for a later tick.
    if (!m_commands.canSend())
        return false;
    m_step = ScanStep::Evaluating;
    try {
        const QDateTime now = m_clock.now();
        const std::int64_t instant = evaluationInstant(now, false);
        const ScheduleTime time(m_localClock.around(now, instant));
        const ScheduleTime::Point point = time.pointAt(instant);

        std::array<bool, ScheduleTable::kEntries> active{};
        bool anyTaken = false;
        int logo = 0;
        for (int i = 0; i < ScheduleTable::kEntries; ++i) {
            active[std::size_t(i)] = activeAt(m_table[i], time, point);
            anyTaken = anyTaken || m_table[i].Taken;
            // As a logo pass would leave it: the highest-numbered active entry's logo.
            if (active[std::size_t(i)])
                logo = m_table[i].Logo;
        }
        const bool wanted = logo != 0;
        // Before any take has been sent in this run, an entry marked Taken is what says the take
        // is on.
        const bool wasOn = m_takeSent.value_or(anyTaken);
        const int previousLogo = m_currentLogo;

        // The logo changes only when one is wanted; with nothing active the current logo stays
        // selected and only TAKE OFF may go out.
        if (wanted && logo != m_currentLogo)
            selectLogo(logo);
        if (wanted != wasOn) {
            m_commands.request(wanted ? Operation::TakeOn : Operation::TakeOff);
            m_takeSent = wanted;
            m_form.panel.optTAKE.backColour = wanted ? colours::Green : colours::ButtonFace;
        }
        // Every entry now stands where the schedule puts it, so the next take pass sends nothing more.
        for (ScheduleEntry& entry : m_table.entries()) {
            // Old markers are cleared first, so after the next loop a red marker stands only on
            // the controllable slots of active entries.
            if (entry.Taken && hasControl(entry.Logo)) {
                m_form.strip.Shape1[std::size_t(entry.Logo)].fillColour = colours::ButtonFace;
                m_form.strip.Shape1[std::size_t(entry.Logo)].visible = false;
            }
        }
        for (int i = 0; i < ScheduleTable::kEntries; ++i) {
            ScheduleEntry& entry = m_table[i];
            entry.Taken = active[std::size_t(i)];
            if (entry.Taken && hasControl(entry.Logo)) {
                m_form.strip.Shape1[std::size_t(entry.Logo)].fillColour = colours::Red;
                m_form.strip.Shape1[std::size_t(entry.Logo)].visible = true;
            }
        }

        QString outcome;
        // Example: a jump that lands inside logo 3's on-phase while the take was off gives "logo 3
        // set ON as scheduled".
        if (wanted && !wasOn)
            outcome = QStringLiteral("logo %1 set ON as scheduled").arg(logo);
        else if (wanted)
            outcome = QStringLiteral("logo %1 stays ON as scheduled").arg(logo);
        else if (wasOn && previousLogo > 0)
            outcome = QStringLiteral("logo %1 set OFF as scheduled").arg(previousLogo);
        else if (wasOn)
            outcome = QStringLiteral("logo set OFF as scheduled");
        else
            outcome = QStringLiteral("logo stays OFF as scheduled");
        if (m_hooks.note)
            m_hooks.note(
                QStringLiteral("Scheduler: clock jumped %1 %2; %3")
                    .arg(DurationText(std::abs(jumpedMilliseconds)),
                         jumpedMilliseconds > 0 ? QStringLiteral("forward") : QStringLiteral("backward"),
                         outcome));
    } catch (const std::exception& failure) {
        m_errors.ShowError(QString::fromLocal8Bit(failure.what()),
                           QStringLiteral("Scan_Schedule ") + markerOf(m_step));
    }
    // True after an exception as well, so a failed catch-up clears the pending jump instead of
    // repeating every tick.
    return true;
}

void TakeScheduler::logoPass(const ScheduleEntry& entry, bool active) {
    if (!active)
        return;
    m_step = ScanStep::SelectingLogo;
    if (m_currentLogo == entry.Logo)
        return;
    // A refused request must not count as made, or the logo would never be selected for this on-phase.
    if (!m_commands.canSend())
        return;
    selectLogo(entry.Logo);
}

void TakeScheduler::selectLogo(int logo) {
    // With no logo selected yet, slot 1 counts as the previous one and loses its highlight and
    // menu check.
    const int previous = m_currentLogo == 0 ? 1 : m_currentLogo;
    LogoStripForm& strip = m_form.strip;
    if (hasControl(previous))
        strip.optLOGO[std::size_t(previous)].foreColour = colours::White;
    if (hasControl(logo))
        strip.optLOGO[std::size_t(logo)].foreColour = colours::Green;
    m_commands.request(Operation::SelectLogo, decimalDigits(logo));
    if (hasControl(previous))
        m_form.menus.mnuLogoSel[std::size_t(previous)].checked = false;
    m_currentLogo = logo;
    if (hasControl(m_currentLogo))
        m_form.menus.mnuLogoSel[std::size_t(m_currentLogo)].checked = true;
    // The hook, when set, gets the new logo after the strip and menus show it.
    if (m_hooks.optLOGO_Click)
        m_hooks.optLOGO_Click(m_currentLogo);
}

void TakeScheduler::takePass(int index, ScheduleEntry& entry, bool active) {
    // Rows are coloured only while the editor is open and the hook is set.
    const bool editorOpen = m_state.ScheduleEditorOpen && m_hooks.editorRowColours;
    const bool control = hasControl(entry.Logo);
    if (active) {
        // As with the logo, a refused TAKE ON leaves the entry untaken so the next take pass sends it.
        if (!entry.Taken && m_commands.canSend()) {
            if (control) {
                m_form.strip.Shape1[std::size_t(entry.Logo)].fillColour = colours::Red;
                m_form.strip.Shape1[std::size_t(entry.Logo)].visible = true;
            }
            m_step = ScanStep::TakingOn;
            // Taken is set only together with the request, so while the entry stays active later
            // passes send nothing more.
            entry.Taken = true;
            qCInfo(lcSchedule) << "take on for the entry of slot" << entry.Logo;
            m_commands.request(Operation::TakeOn);
            m_takeSent = true;
            m_form.panel.optTAKE.backColour = colours::Green;
        }
        if (editorOpen) {
            m_step = ScanStep::ColouringOnRow;
            m_hooks.editorRowColours(index, kYellow, colours::WindowBackground);
        }
        return;
    }

    m_step = ScanStep::TakingOff;
    // TAKE OFF goes out only for an entry this scheduler took, so an inactive entry that was never
    // taken sends nothing.
    if (entry.Taken && m_commands.canSend()) {
        if (control) {
            m_form.strip.Shape1[std::size_t(entry.Logo)].fillColour = colours::ButtonFace;
            m_form.strip.Shape1[std::size_t(entry.Logo)].visible = false;
        }
        entry.Taken = false;
        qCInfo(lcSchedule) << "take off for the entry of slot" << entry.Logo;
        m_commands.request(Operation::TakeOff);
        m_takeSent = false;
        m_form.panel.optTAKE.backColour = colours::ButtonFace;
    }
    if (editorOpen) {
        m_step = ScanStep::ColouringOffRow;
        Colour repeat = kYellow;
        // An inactive row that has a slot and a start keeps yellow as its second colour; a row
        // with no slot or no start gets the background for both.
        if (entry.Logo < 1 || entry.Start < 0) {
            m_step = ScanStep::ColouringIdleRow;
            repeat = colours::WindowBackground;
        }
        m_hooks.editorRowColours(index, colours::WindowBackground, repeat);
    }
}

} // namespace hdv

#include "schedule/TakeScheduler.h"

#include "core/Logging.h"
#include "core/settings/ValueRules.h"
#include "core/text/ByteEncoding.h"

#include <exception>

namespace hdv {
namespace {

constexpr Colour kYellow = colours::Rgb(255, 255, 0);
constexpr Colour kBlue = colours::Rgb(0, 0, 255);
constexpr std::int64_t kSecondsPerDay = 86400;

/// Every slot a model has has its place in the strip and the logo menu; a stored logo number beyond them
/// is still sent to the device, just without a control to colour.
bool hasControl(int slot) {
    return slot >= 1 && HasSlotPlace(slot);
}

} // namespace

bool canBuild(const SharedState& state) {
    return !state.Loading && !state.LinkPaused && !state.BuilderBusy;
}

TakeScheduler::TakeScheduler(SharedState& state, MainForm& form, Settings& settings, ErrorFrame& errors,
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
    m_timer->setEnabled(running);
}

void TakeScheduler::mnuScheduleOnOff_Click() {
    m_form.link.lblUpLoadStatus.caption.clear();
    const bool running = !m_state.SchedulerRunning;
    m_state.SchedulerRunning = running;
    m_settings.writeBool(settings::ScheduleOn, running);
    m_form.menus.mnuScheduleOnOff.checked = running;
    m_timer->setEnabled(running);
    m_form.panel.lblRunning.visible = running;
    // Switching off sends nothing: a take that is on stays on at the device.
    for (int slot = 1; slot <= 4; ++slot) {
        m_form.strip.optLOGO[std::size_t(slot)].foreColour = colours::White;
        m_form.strip.Shape1[std::size_t(slot)].visible = false;
    }
}

void TakeScheduler::tmrSchedule_Timer() {
    m_lookAhead = !m_lookAhead;
    Scan_Schedule();
    Label& running = m_form.panel.lblRunning;
    running.foreColour = running.foreColour != kYellow ? kYellow : kBlue;
}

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

void TakeScheduler::Scan_Schedule() {
    m_step = ScanStep::Evaluating;
    try {
        const QDateTime now = m_clock.now();
        int day =
            now.date().dayOfWeek() % 7; // Qt counts Monday 1 .. Sunday 7; the table counts from Sunday 0
        std::int64_t t = std::int64_t(
            rules::RoundHalfEven(now.time().msecsSinceStartOfDay() / 1000.0 + double(m_state.SyncAdjust)));
        if (m_lookAhead)
            t += kLookAheadSeconds;
        if (t >= kSecondsPerDay) {
            t -= kSecondsPerDay;
            day = (day + 1) % 7;
        } else if (t < 0) {
            t += kSecondsPerDay;
            day = (day + 6) % 7;
        }

        for (int i = 0; i < ScheduleTable::kEntries; ++i) {
            m_step = ScanStep::Evaluating;
            ScheduleEntry& entry = m_table[i];
            const bool active = entry.eligibleOn(day) && entry.onAt(t);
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

void TakeScheduler::logoPass(const ScheduleEntry& entry, bool active) {
    if (!active)
        return;
    m_step = ScanStep::SelectingLogo;
    if (m_currentLogo == entry.Logo)
        return;
    // A refused request must not count as made, or the logo would never be selected for this on-phase.
    if (!canBuild(m_state))
        return;
    const int previous = m_currentLogo == 0 ? 1 : m_currentLogo;
    LogoStripForm& strip = m_form.strip;
    if (hasControl(previous))
        strip.optLOGO[std::size_t(previous)].foreColour = colours::White;
    if (hasControl(entry.Logo))
        strip.optLOGO[std::size_t(entry.Logo)].foreColour = colours::Green;
    m_commands.request(Operation::SelectLogo, decimalDigits(entry.Logo));
    if (hasControl(previous))
        m_form.menus.mnuLogoSel[std::size_t(previous)].checked = false;
    m_currentLogo = entry.Logo;
    if (hasControl(m_currentLogo))
        m_form.menus.mnuLogoSel[std::size_t(m_currentLogo)].checked = true;
    if (m_hooks.optLOGO_Click)
        m_hooks.optLOGO_Click(m_currentLogo);
}

void TakeScheduler::takePass(int index, ScheduleEntry& entry, bool active) {
    const bool editorOpen = m_state.ScheduleEditorOpen && m_hooks.editorRowColours;
    const bool control = hasControl(entry.Logo);
    if (active) {
        // As with the logo, a refused TAKE ON leaves the entry untaken so the next take pass sends it.
        if (!entry.Taken && canBuild(m_state)) {
            if (control) {
                m_form.strip.Shape1[std::size_t(entry.Logo)].fillColour = colours::Red;
                m_form.strip.Shape1[std::size_t(entry.Logo)].visible = true;
            }
            m_step = ScanStep::TakingOn;
            entry.Taken = true;
            qCInfo(lcSchedule) << "take on for the entry of slot" << entry.Logo;
            m_commands.request(Operation::TakeOn);
            m_form.panel.optTAKE.backColour = colours::Green;
        }
        if (editorOpen) {
            m_step = ScanStep::ColouringOnRow;
            m_hooks.editorRowColours(index, kYellow, colours::WindowBackground);
        }
        return;
    }

    m_step = ScanStep::TakingOff;
    if (entry.Taken && canBuild(m_state)) {
        if (control) {
            m_form.strip.Shape1[std::size_t(entry.Logo)].fillColour = colours::ButtonFace;
            m_form.strip.Shape1[std::size_t(entry.Logo)].visible = false;
        }
        entry.Taken = false;
        qCInfo(lcSchedule) << "take off for the entry of slot" << entry.Logo;
        m_commands.request(Operation::TakeOff);
        m_form.panel.optTAKE.backColour = colours::ButtonFace;
    }
    if (editorOpen) {
        m_step = ScanStep::ColouringOffRow;
        Colour repeat = kYellow;
        if (entry.Logo < 1 || entry.Start < 0) {
            m_step = ScanStep::ColouringIdleRow;
            repeat = colours::WindowBackground;
        }
        m_hooks.editorRowColours(index, colours::WindowBackground, repeat);
    }
}

} // namespace hdv

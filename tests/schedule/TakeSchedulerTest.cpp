/*
 * Runs TakeScheduler against the real CommandBuilder on virtual time and records every command
 * text together with the moment it went out. The scheduler's 500 ms timer alternates two passes.
 * The logo pass selects a logo (AJ plus two digits) for an entry that will be on eight seconds
 * ahead. The take pass sends AT1 or AT0 when an entry's phase changes and sets or clears Taken.
 * After a start on a whole second, logo passes fall on half seconds and take passes on whole
 * seconds. The fixture starts with every entry off, and hooks record strip clicks, editor row
 * colours and notes.
 */
#include "schedule/TakeScheduler.h"
#include "control/CommandBuilder.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "support/ScheduleEntries.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace hdv;

namespace {

// These are the two colours the running label blinks between; kYellow also marks the active cell
// in the editor rows.
constexpr Colour kYellow = colours::Rgb(255, 255, 0);
constexpr Colour kBlue = colours::Rgb(0, 0, 255);

// Exact command texts, each padded with four blanks, compared against what the builder hands to
// the sink.
const QByteArray kTakeOn("AT1    ");
const QByteArray kTakeOff("AT0    ");
// Callers pass two digits, for example 02 for slot 2.
QByteArray selectLogo(const char* digits) {
    return QByteArray("AJ") + digits + "    ";
}

// QDateTime built from a date and a time alone is local time; ms defaults to 0, so most calls name
// whole seconds.
QDateTime at(int year, int month, int day, int h, int m, int s, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(h, m, s, ms));
}

struct Sent {
    QDateTime when;
    QByteArray text;
    bool operator==(const Sent&) const = default;
};

// Lets gtest print a mismatched Sent as weekday, time with milliseconds, and the text.
void PrintTo(const Sent& sent, std::ostream* out) {
    *out << sent.when.toString(QStringLiteral("ddd HH:mm:ss.zzz")).toStdString() << ' '
         << sent.text.toStdString();
}

using test::entry;

/// The scheduler with the real command builder; every command text that reaches the line is recorded with the
/// virtual time at which it went out.
class TakeSchedulerTest : public ::testing::Test {
protected:
    // Every entry starts with Start -1, so only the entries a test sets can fire. Model number 5
    // is what the builder sees unless a test sets another.
    TakeSchedulerTest() {
        for (ScheduleEntry& e : table.entries())
            e = entry(-1, 0, 0, 0, 0, 0);
        model.setModelNumber(5);
    }

    // Switching on goes through the menu handler rather than setTimerRunning, so the stored
    // ScheduleOn flag and the form change too. The assertion fails the test if the click did not
    // start the scheduler.
    void startAt(const QDateTime& when) {
        time.setNow(when);
        scheduler.mnuScheduleOnOff_Click();
        ASSERT_TRUE(state.SchedulerRunning);
    }
    // Advancing the virtual clock runs each tick that falls due on the way, so every pass happens
    // at its own virtual time.
    void runUntil(const QDateTime& when) { time.advance(time.now().msecsTo(when)); }
    QList<QByteArray> texts() const {
        QList<QByteArray> list;
        for (const Sent& s : sent)
            list << s.text;
        return list;
    }
    QList<Sent> sentOf(const QByteArray& text) const {
        QList<Sent> list;
        for (const Sent& s : sent)
            if (s.text == text)
                list << s;
        return list;
    }

    VirtualTime time;
    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    MemorySettingsStore store;
    Settings settings{store};
    ErrorFrame errors{form.error};
    QList<Sent> sent;
    LinkSession session{form.link, state};
    // The last lambda acts as the line: it stamps each command with the current virtual time, so
    // tests can check when it left.
    CommandBuilder builder{state,
                           model,
                           session,
                           form.panel,
                           form.link.lblUpLoadStatus,
                           settings,
                           errors,
                           [this](const QByteArray& text) {
                               sent << Sent{time.now(), text};
                           },
                           {}};
    ScheduleTable table;
    QList<int> clickedSlots;
    QList<std::tuple<int, Colour, Colour>> rowColours;
    QStringList notes;
    TakeSchedulerHooks hooks{[this](int slot) { clickedSlots << slot; },
                             [this](int entry, Colour tOn, Colour repeat) {
                                 rowColours << std::tuple{entry, tOn, repeat};
                             },
                             {},
                             [this](const QString& text) { notes << text; }};
    // The same VirtualTime fills both of the scheduler's time parameters, so the two always agree.
    TakeScheduler scheduler{
        state,    TakeScheduler::FormParts{form.strip, form.panel, form.menus, form.link.lblUpLoadStatus},
        settings, errors,
        builder,  table,
        time,     time,
        hooks};
};

} // namespace

TEST_F(TakeSchedulerTest, EveryEvenMinuteAllDay) {
    table[0] = entry(0, 5760, 4, 8, 2);
    startAt(at(2026, 1, 5, 9, 58, 30));
    runUntil(at(2026, 1, 5, 10, 8, 30));

    // Started at 9:58:30, the tick at 9:58:30.5 is a logo pass that selects logo 2. The take pass
    // half a second later turns the logo on, because 9:58 falls in an on-phase of 4 steps (60 s)
    // every 8 steps (120 s).
    QList<Sent> expected{{at(2026, 1, 5, 9, 58, 30, 500), selectLogo("02")},
                         {at(2026, 1, 5, 9, 58, 31), kTakeOn}};
    // After that, every whole minute switches: odd minutes from 9:59 to 10:07 send off, and even
    // minutes from 10:00 to 10:08 send on, ten texts for minutes 59 to 68.
    for (int minute = 59; minute < 69; ++minute)
        expected << Sent{at(2026, 1, 5, 9 + minute / 60, minute % 60, 0), minute % 2 ? kTakeOff : kTakeOn};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(clickedSlots, QList<int>{2}) << "the strip follows the selection once";
    EXPECT_EQ(scheduler.currentLogo(), 2);
    EXPECT_TRUE(table[0].Taken);
    EXPECT_EQ(form.strip.Shape1[2].fillColour, colours::Red);
    EXPECT_TRUE(form.strip.Shape1[2].visible);
    EXPECT_EQ(form.panel.optTAKE.backColour, colours::Green);
    EXPECT_EQ(form.strip.optLOGO[2].foreColour, colours::Green);
    EXPECT_FALSE(form.menus.mnuLogoSel[1].checked);
    EXPECT_TRUE(form.menus.mnuLogoSel[2].checked);
    EXPECT_FALSE(form.error.frameError.visible);
}

TEST_F(TakeSchedulerTest, LogoIsSelectedEightSecondsBeforeTheTake) {
    table[0] = entry(240, 480, 4, 8, 3); // from 1:00:00
    startAt(at(2026, 1, 5, 0, 59, 40));
    runUntil(at(2026, 1, 5, 1, 0, 30));
    // The logo pass at 0:59:51.5 rounds to 0:59:52 and looks 8 s ahead to 1:00:00; the take follows on the
    // first take pass at 1:00:00.
    EXPECT_EQ(sent, (QList<Sent>{{at(2026, 1, 5, 0, 59, 51, 500), selectLogo("03")},
                                 {at(2026, 1, 5, 1, 0, 0), kTakeOn}}));
    EXPECT_EQ(form.strip.optLOGO[1].foreColour, colours::White) << "no logo yet counts as slot 1";
    EXPECT_EQ(form.strip.optLOGO[3].foreColour, colours::Green);
}

TEST_F(TakeSchedulerTest, SyncAdjustAcrossMidnightFromSaturdayToSunday) {
    // Saturday's entry runs to midnight, Sunday's from midnight, each for its whole window.
    table[0] = entry(5756, 5760, 4, 4, 1, 1 << 6);
    table[1] = entry(0, 4, 4, 4, 2, 1 << 0);
    struct Case {
        int syncAdjust;
        QList<std::pair<QDateTime, QByteArray>> takes;
    };
    // SyncAdjust puts the schedule's clock ahead of the real one by that many seconds. Takes
    // therefore fall 10 s before the minute for +10 and 10 s after it for −10. At the handover,
    // Saturday's off goes out before Sunday's on in the same pass, in table order.
    const Case cases[] = {
        // Ten seconds early: Sunday's entry already runs at 23:59:50 on Saturday.
        {10,
         {{at(2026, 1, 10, 23, 58, 50), kTakeOn},
          {at(2026, 1, 10, 23, 59, 50), kTakeOff},
          {at(2026, 1, 10, 23, 59, 50), kTakeOn},
          {at(2026, 1, 11, 0, 0, 50), kTakeOff}}},
        // Ten seconds late: Saturday's flags still apply during the first ten seconds of Sunday.
        {-10,
         {{at(2026, 1, 10, 23, 59, 10), kTakeOn},
          {at(2026, 1, 11, 0, 0, 10), kTakeOff},
          {at(2026, 1, 11, 0, 0, 10), kTakeOn},
          {at(2026, 1, 11, 0, 1, 10), kTakeOff}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.syncAdjust);
        sent.clear();
        state.SyncAdjust = c.syncAdjust;
        // The second case keeps the running scheduler and only sets the clock back, since another
        // menu click would switch it off.
        if (!state.SchedulerRunning)
            startAt(at(2026, 1, 10, 23, 58, 0));
        else
            time.setNow(at(2026, 1, 10, 23, 58, 0));
        runUntil(at(2026, 1, 11, 0, 3, 0));

        QList<std::pair<QDateTime, QByteArray>> takes;
        QList<QByteArray> selections;
        for (const Sent& s : sent) {
            if (s.text.startsWith("AJ"))
                selections << s.text;
            else
                takes << std::pair{s.when, s.text};
        }
        EXPECT_EQ(takes, c.takes);
        // Each entry's logo is selected exactly once, logo 1 before logo 2.
        EXPECT_EQ(selections, (QList<QByteArray>{selectLogo("01"), selectLogo("02")}));
        // Each logo goes out between 7.5 and 8.5 seconds before its take (the pass's time is rounded).
        const QList<Sent> one = sentOf(selectLogo("01"));
        const QList<Sent> two = sentOf(selectLogo("02"));
        ASSERT_EQ(one.size(), 1);
        ASSERT_EQ(two.size(), 1);
        using Pair = std::pair<QDateTime, QDateTime>;
        // Worked through for +10: the logo pass at 23:58:41.5 sees 23:58:51.5, rounds it to
        // 23:58:52 and looks ahead to 23:59:00, the start of Saturday's window. Its take at
        // 23:58:50 follows 8.5 s later.
        for (const auto& [selection, take] :
             {Pair{one[0].when, c.takes[0].first}, Pair{two[0].when, c.takes[2].first}}) {
            EXPECT_GE(selection.msecsTo(take), 7500);
            EXPECT_LE(selection.msecsTo(take), 8500);
        }
    }
}

TEST_F(TakeSchedulerTest, WindowShapes) {
    struct Case {
        const char* name;
        ScheduleEntry e;
        int takesOn;
        int takesOff;
        QTime firstOn;
    };
    // In the second case, Start 241 is 1:00:15 and End 481 is 2:00:15. 2 steps on out of every 8
    // means 30 s on every 2 minutes, so the hour holds 30 ons and 30 offs, starting at 1:00:15
    // rather than 1:00:00.
    const Case cases[] = {
        {"Repeat equal to T-ON stays on for the whole window", entry(240, 480, 8, 8, 1), 1, 1,
         QTime(1, 0, 0)},
        {"cycles count from Start, not from midnight", entry(241, 481, 2, 8, 1), 30, 30, QTime(1, 0, 15)},
        {"End at Start never turns on", entry(240, 240, 4, 4, 1), 0, 0, {}},
        {"End before Start never turns on", entry(480, 240, 4, 4, 1), 0, 0, {}},
        {"no day set never turns on", entry(240, 480, 4, 4, 1, 0), 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        table[0] = c.e;
        if (!state.SchedulerRunning)
            startAt(at(2026, 1, 5, 0, 30, 0));
        else
            time.setNow(at(2026, 1, 5, 0, 30, 0));
        runUntil(at(2026, 1, 5, 2, 30, 0));
        const QList<Sent> on = sentOf(kTakeOn);
        EXPECT_EQ(on.size(), c.takesOn);
        EXPECT_EQ(sentOf(kTakeOff).size(), c.takesOff);
        if (!on.isEmpty()) {
            EXPECT_EQ(on.first().when.time(), c.firstOn);
        }
        // The run ends at 2:30, after every window, so each entry has either switched back off or
        // was never taken.
        EXPECT_FALSE(table[0].Taken);
    }
}

TEST_F(TakeSchedulerTest, RefusedCommandsAreSentAgainAtTheNextPass) {
    table[0] = entry(0, 5760, 4, 8, 2);
    // A download pauses the link across the selection and the start of the on-phase.
    std::optional transfer(session.pauseForTransfer());
    startAt(at(2026, 1, 5, 9, 59, 30));
    runUntil(at(2026, 1, 5, 10, 0, 20));
    // While paused, the selection and the take are refused. A refused take leaves Taken, the
    // current logo and the strip mark unchanged.
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(table[0].Taken);
    EXPECT_EQ(scheduler.currentLogo(), 0);
    EXPECT_FALSE(form.strip.Shape1[2].visible);

    transfer.reset();
    runUntil(at(2026, 1, 5, 10, 0, 30));
    // After the pause is released at 10:00:20, the logo pass at 10:00:20.5 sends the selection.
    // The take pass at 10:00:21 turns the logo on, because 10:00:21 is still inside the on-phase
    // that began at 10:00.
    EXPECT_EQ(sent, (QList<Sent>{{at(2026, 1, 5, 10, 0, 20, 500), selectLogo("02")},
                                 {at(2026, 1, 5, 10, 0, 21), kTakeOn}}));
    EXPECT_TRUE(table[0].Taken);

    // The same for the end of the on-phase: the builder is busy when it comes.
    sent.clear();
    std::optional busy(session.buildCommand());
    runUntil(at(2026, 1, 5, 10, 1, 5));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(table[0].Taken);
    busy.reset();
    // The builder is busy from the 10:01:00 switch-off through the pass at 10:01:05, so Taken
    // stays true until the take pass at 10:01:06 gets its off through.
    runUntil(at(2026, 1, 5, 10, 1, 10));
    EXPECT_EQ(sent, (QList<Sent>{{at(2026, 1, 5, 10, 1, 6), kTakeOff}}));
    EXPECT_FALSE(table[0].Taken);
}

TEST_F(TakeSchedulerTest, SlotsWithoutControlsAreScheduledAndNeverStopTheOthers) {
    model.setModelNumber(31);
    table[0] = entry(0, 5760, 4, 4, 20);
    table[1] = entry(0, 5760, 4, 4, 16);
    table[2] = entry(0, 5760, 4, 4, 3);
    startAt(at(2026, 1, 5, 12, 0, 0));
    runUntil(at(2026, 1, 5, 12, 0, 1));
    // One logo pass selects all three logos in table order, and the next take pass turns all three
    // on, with no error frame raised.
    EXPECT_EQ(texts(), (QList<QByteArray>{selectLogo("20"), selectLogo("16"), selectLogo("03"), kTakeOn,
                                          kTakeOn, kTakeOn}));
    EXPECT_FALSE(form.error.frameError.visible);
    EXPECT_TRUE(form.strip.Shape1[3].visible);
    EXPECT_TRUE(table[0].Taken && table[1].Taken && table[2].Taken);
}

TEST_F(TakeSchedulerTest, AFailureEndsTheEvaluationUnderItsStepMarker) {
    table[0] = entry(0, 5760, 4, 4, 1);
    table[1] = entry(0, 5760, 4, 4, 2);
    const auto fail = [] { throw std::runtime_error("Subscript out of range"); };
    struct Case {
        const char* title;
        bool editorOpen;
        std::function<void(int)> optLOGO_Click;
        std::function<void(int, Colour, Colour)> editorRowColours;
        QList<QByteArray> sent; // entry 1 is never reached in the pass that failed
    };
    // In the first case, the strip-click hook throws in the logo pass right after logo 1 goes out,
    // so logo 2 is never selected; the take pass still turns both entries on. In the second case,
    // with the editor open, the row-colour hook throws in the take pass after entry 0 is taken, so
    // only one take goes out. Either way, the frame caption becomes the step marker and its
    // message the exception text.
    const Case cases[] = {
        {"Scan_Schedule x5a", false, [&](int) { fail(); }, {}, {selectLogo("01"), kTakeOn, kTakeOn}},
        {"Scan_Schedule x6",
         true,
         {},
         [&](int, Colour, Colour) { fail(); },
         {selectLogo("01"), selectLogo("02"), kTakeOn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        sent.clear();
        // Clearing Taken makes both entries due again, because the previous case left them on.
        for (ScheduleEntry& e : table.entries())
            e.Taken = false;
        state.ScheduleEditorOpen = c.editorOpen;
        // A separate scheduler carries the throwing hooks. It is never switched on, and the two
        // direct timer calls below are its logo pass and its take pass.
        TakeScheduler failing{
            state,
            TakeScheduler::FormParts{form.strip, form.panel, form.menus, form.link.lblUpLoadStatus},
            settings,
            errors,
            builder,
            table,
            time,
            time,
            TakeSchedulerHooks{c.optLOGO_Click, c.editorRowColours, {}, {}}};
        time.setNow(at(2026, 1, 5, 12, 0, 0));
        failing.tmrSchedule_Timer(); // logo pass
        failing.tmrSchedule_Timer(); // take pass
        EXPECT_EQ(form.error.frameError.caption, QLatin1String(c.title));
        EXPECT_EQ(form.error.lblErrMsg.caption, QStringLiteral("Subscript out of range"));
        EXPECT_EQ(texts(), c.sent);
        // Hiding the frame lets the next case show its own caption.
        form.error.frameError.visible = false;
    }
}

TEST_F(TakeSchedulerTest, EditorRowsShowThePhaseWhileTheEditorIsOpen) {
    table[0] = entry(0, 5760, 4, 8, 1);  // on during even minutes
    table[1] = entry(4, 5760, 4, 8, 2);  // on during odd minutes
    table[2] = entry(-1, 5760, 4, 8, 2); // Off
    table[3] = entry(0, 5760, 4, 8, 0);  // no logo
    // At 12:00:30, entry 0 is in its even-minute on-phase and entry 1, which starts at 0:01, is in
    // the off part of its cycle. Entries 2 and 3 are disabled by Start -1 and logo 0.
    time.setNow(at(2026, 1, 5, 12, 0, 30));
    scheduler.tmrSchedule_Timer(); // logo pass: no colours
    scheduler.tmrSchedule_Timer(); // take pass, editor closed
    EXPECT_TRUE(rowColours.isEmpty());

    state.ScheduleEditorOpen = true;
    scheduler.tmrSchedule_Timer();
    EXPECT_TRUE(rowColours.isEmpty()) << "the logo pass colours nothing";
    scheduler.tmrSchedule_Timer();
    // A take pass with the editor open reports one row per entry. Yellow in the on column marks
    // the on-phase, and yellow in the repeat column marks the rest of a running cycle. Entries
    // that cannot run get the window background in both columns.
    ASSERT_EQ(rowColours.size(), ScheduleTable::kEntries);
    EXPECT_EQ(rowColours[0], std::tuple(0, kYellow, colours::WindowBackground));
    EXPECT_EQ(rowColours[1], std::tuple(1, colours::WindowBackground, kYellow));
    EXPECT_EQ(rowColours[2], std::tuple(2, colours::WindowBackground, colours::WindowBackground));
    EXPECT_EQ(rowColours[3], std::tuple(3, colours::WindowBackground, colours::WindowBackground));
}

TEST_F(TakeSchedulerTest, SwitchingOnAndOff) {
    table[0] = entry(0, 5760, 4, 4, 2);
    // Leftover marks that switching on must clear.
    form.strip.optLOGO[3].foreColour = colours::Green;
    form.strip.Shape1[4].visible = true;
    startAt(at(2026, 1, 5, 12, 0, 0));
    EXPECT_EQ(store.value(QStringLiteral("ScheduleOn")), QStringLiteral("True"));
    EXPECT_TRUE(form.menus.mnuScheduleOnOff.checked);
    EXPECT_TRUE(form.panel.lblRunning.visible);
    EXPECT_TRUE(scheduler.timer().isEnabled());
    EXPECT_EQ(form.strip.optLOGO[3].foreColour, colours::White);
    EXPECT_FALSE(form.strip.Shape1[4].visible);

    // The label blinks with every tick.
    QList<Colour> blink;
    // Ticks fall at 12:00:00.5, 12:00:01 and 12:00:01.5; the take pass among them turns entry 0
    // on.
    for (int i = 0; i < 3; ++i) {
        time.advance(TakeScheduler::kIntervalMilliseconds);
        blink << form.panel.lblRunning.foreColour;
    }
    EXPECT_EQ(blink, (QList<Colour>{kYellow, kBlue, kYellow}));
    ASSERT_TRUE(table[0].Taken);

    // A stale upload status and a taken entry show what switching off clears and what it leaves as
    // it is.
    form.link.lblUpLoadStatus.caption = QStringLiteral("stale");
    sent.clear();
    scheduler.mnuScheduleOnOff_Click();
    EXPECT_FALSE(state.SchedulerRunning);
    EXPECT_EQ(store.value(QStringLiteral("ScheduleOn")), QStringLiteral("False"));
    EXPECT_FALSE(form.menus.mnuScheduleOnOff.checked);
    EXPECT_FALSE(form.panel.lblRunning.visible);
    EXPECT_FALSE(scheduler.timer().isEnabled());
    EXPECT_TRUE(form.link.lblUpLoadStatus.caption.isEmpty());
    EXPECT_FALSE(form.strip.Shape1[2].visible);
    time.advance(60'000);
    EXPECT_TRUE(sent.isEmpty()) << "switching off leaves the take on at the device";
    EXPECT_TRUE(table[0].Taken);
}

TEST_F(TakeSchedulerTest, StartUpStartsTheTimerFromTheStoredState) {
    // setTimerRunning is called directly here, without the menu handler, and it runs the timer at
    // the 500 ms pass interval.
    scheduler.setTimerRunning(true);
    EXPECT_TRUE(scheduler.timer().isEnabled());
    EXPECT_EQ(scheduler.timer().interval(), 500);
    scheduler.setTimerRunning(false);
    EXPECT_FALSE(scheduler.timer().isEnabled());
}

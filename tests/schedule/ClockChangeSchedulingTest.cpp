#include "control/CommandBuilder.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "schedule/ScheduleForecast.h"
#include "schedule/TakeScheduler.h"
#include "support/ScheduleEntries.h"

#include <gtest/gtest.h>

using namespace hdv;

namespace {

const QByteArray kTakeOn("AT1    ");
const QByteArray kTakeOff("AT0    ");

using test::entry;

/// A time of day as 15-second steps.
constexpr std::int32_t steps(int h, int m) {
    return (h * 3600 + m * 60) / 15;
}

/// A wall time with the UTC offset it carries on that day.
QDateTime wall(const QDate& date, int h, int m, int offsetHours) {
    return QDateTime(date, QTime(h, m), QTimeZone(offsetHours * 3600));
}

struct Take {
    QDateTime when;
    QByteArray text;
};

/// The PC-side scheduler on a virtual clock in a real time zone; the take commands it sends are recorded
/// with the instant they went out.
class ZonedScheduler {
public:
    ZonedScheduler(const QByteArray& zone, const QDateTime& wallStart)
        : time(QDateTime(wallStart.date(), wallStart.time(), QTimeZone(zone))) {
        for (ScheduleEntry& e : table.entries())
            e = ScheduleEntry{};
        model.setModelNumber(5);
    }
    void start() { scheduler.mnuScheduleOnOff_Click(); }
    void runFor(std::int64_t seconds) { time.advance(seconds * 1000); }
    QList<Take> takes() const {
        QList<Take> list;
        for (const Take& t : sent)
            if (t.text == kTakeOn || t.text == kTakeOff)
                list << t;
        return list;
    }

    VirtualTime time;
    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    MemorySettingsStore store;
    Settings settings{store};
    ErrorFrame errors{form.error};
    QList<Take> sent;
    QStringList notes;
    LinkSession session{form.link, state};
    CommandBuilder builder{state,
                           model,
                           session,
                           form.panel,
                           form.link.lblUpLoadStatus,
                           settings,
                           errors,
                           [this](const QByteArray& text) {
                               sent << Take{time.now(), text};
                           },
                           {}};
    ScheduleTable table;
    TakeScheduler scheduler{
        state,
        TakeScheduler::FormParts{form.strip, form.panel, form.menus, form.link.lblUpLoadStatus},
        settings,
        errors,
        builder,
        table,
        time,
        time,
        TakeSchedulerHooks{{}, {}, {}, [this](const QString& t) { notes << t; }}};
};

/// Takes are sent on the first take pass at or after their instant: within a second of it.
void expectTakes(const QList<Take>& takes, const QList<Take>& expected, int syncAdjust) {
    ASSERT_EQ(takes.size(), expected.size());
    for (qsizetype i = 0; i < takes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(takes[i].text, expected[i].text);
        const qint64 due = expected[i].when.toMSecsSinceEpoch() - qint64(syncAdjust) * 1000;
        const qint64 late = takes[i].when.toMSecsSinceEpoch() - due;
        EXPECT_GE(late, -500) << takes[i].when.toString(Qt::ISODate).toStdString();
        EXPECT_LT(late, 1000) << takes[i].when.toString(Qt::ISODate).toStdString();
    }
}

} // namespace

// On the day of each change, an on-phase starting in the hour the spring change skips runs from the end of
// the gap for its full length, and one in the hour the autumn change repeats runs once; an entry outside
// the changed hour runs by the wall clock as on any day. Each day is run from midnight to 07:00.
TEST(ClockChangeScheduling, BothChangesOfTheYearInTwoZones) {
    struct Case {
        const char* zone;
        QDate day;
        int changedHour;  // the hour skipped or repeated, wall time
        int offsetBefore; // hours east of UTC
        int offsetAfter;
        QList<std::tuple<int, int, int, QByteArray>> changed; // h, m, offset, command
    };
    const Case cases[] = {
        {"Europe/Berlin", QDate(2026, 3, 29), 2, 1, 2, {{3, 0, 2, kTakeOn}, {3, 10, 2, kTakeOff}}},
        {"Europe/Berlin", QDate(2026, 10, 25), 2, 2, 1, {{2, 30, 2, kTakeOn}, {2, 40, 2, kTakeOff}}},
        {"America/New_York", QDate(2026, 3, 8), 2, -5, -4, {{3, 0, -4, kTakeOn}, {3, 10, -4, kTakeOff}}},
        {"America/New_York", QDate(2026, 11, 1), 1, -4, -5, {{1, 30, -4, kTakeOn}, {1, 40, -4, kTakeOff}}},
    };
    for (const Case& c : cases) {
        for (const int syncAdjust : {0, 30, -30}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 sync %3")
                             .arg(QLatin1String(c.zone), c.day.toString(Qt::ISODate))
                             .arg(syncAdjust)
                             .toStdString());
            ZonedScheduler s(c.zone, QDateTime(c.day, QTime(0, 0)));
            s.state.SyncAdjust = syncAdjust;
            // Ten minutes on at half past the changed hour, one cycle an hour, window of one hour.
            s.table[0] = entry(steps(c.changedHour, 30), steps(c.changedHour + 1, 30), 40, 240, 1);
            // Fifteen minutes on every half hour between 05:00 and 06:00.
            s.table[1] = entry(steps(5, 0), steps(6, 0), 60, 120, 2);
            s.start();
            s.runFor(7 * 3600);

            QList<Take> expected;
            for (const auto& [h, m, offset, text] : c.changed)
                expected << Take{wall(c.day, h, m, offset), text};
            for (const auto& [h, m, text] : {std::tuple{5, 0, kTakeOn}, std::tuple{5, 15, kTakeOff},
                                             std::tuple{5, 30, kTakeOn}, std::tuple{5, 45, kTakeOff}})
                expected << Take{wall(c.day, h, m, c.offsetAfter), text};
            expectTakes(s.takes(), expected, syncAdjust);
            EXPECT_TRUE(s.notes.isEmpty()) << "a change of the clock's offset is no clock jump";
        }
    }
}

// The window's end in the skipped hour keeps the window's length; cycles keep their wall-clock rhythm
// before and after the gap.
TEST(ClockChangeScheduling, CyclesAcrossTheSpringGap) {
    ZonedScheduler s("Europe/Berlin", QDateTime(QDate(2026, 3, 29), QTime(1, 0)));
    // Five minutes on every twenty minutes from 01:30 to 02:50: the starts at 02:10 and 02:30 fall in the
    // gap and both begin at 03:00; the window ends 50 minutes after the gap's start.
    s.table[0] = entry(steps(1, 30), steps(2, 50), 20, 80, 1);
    s.start();
    s.runFor(3 * 3600);
    const QDate day(2026, 3, 29);
    expectTakes(s.takes(),
                {{wall(day, 1, 30, 1), kTakeOn},
                 {wall(day, 1, 35, 1), kTakeOff},
                 {wall(day, 1, 50, 1), kTakeOn},
                 {wall(day, 1, 55, 1), kTakeOff},
                 {wall(day, 3, 0, 2), kTakeOn},
                 {wall(day, 3, 5, 2), kTakeOff}},
                0);
}

// The clock is set forward across several on-phases: one selection and one TAKE ON bring the logo to where
// the schedule has it now; none of the phases passed over is replayed.
TEST(ClockJumps, ForwardOverSeveralOnPhases) {
    ZonedScheduler s("Europe/Berlin", QDateTime(QDate(2026, 6, 10), QTime(9, 5)));
    s.table[0] = entry(steps(9, 0), steps(12, 0), 8, 40, 2); // two minutes on every ten
    s.start();
    s.runFor(60);
    ASSERT_TRUE(s.sent.isEmpty());
    s.time.setNow(QDateTime(QDate(2026, 6, 10), QTime(10, 31), QTimeZone("Europe/Berlin")));
    s.runFor(1);
    EXPECT_EQ(s.notes, QStringList{QStringLiteral(
                           "Scheduler: clock jumped 1:25:00 forward; logo 2 set ON as scheduled")});
    ASSERT_EQ(s.sent.size(), 2);
    EXPECT_EQ(s.sent[0].text, QByteArray("AJ02    "));
    EXPECT_EQ(s.sent[1].text, kTakeOn);
    // From there on the schedule runs as usual: off at 10:32, on at 10:40.
    s.runFor(9 * 60);
    expectTakes(
        s.takes().mid(1),
        {{wall(QDate(2026, 6, 10), 10, 32, 2), kTakeOff}, {wall(QDate(2026, 6, 10), 10, 40, 2), kTakeOn}}, 0);
    EXPECT_EQ(s.notes.size(), 1);
}

// A jump that lands where two overlapping entries swap sends one selection and no take: the take is on
// before and after. The ordinary evaluation would send TAKE OFF and TAKE ON.
TEST(ClockJumps, AtMostOneCommandPerChange) {
    ZonedScheduler s("America/New_York", QDateTime(QDate(2026, 6, 10), QTime(8, 0)));
    s.table[0] = entry(steps(8, 0), steps(9, 0), 240, 240, 1);
    s.table[1] = entry(steps(15, 0), steps(16, 0), 240, 240, 3);
    s.start();
    s.runFor(30);
    ASSERT_EQ(s.takes().size(), 1);
    s.sent.clear();
    s.time.setNow(QDateTime(QDate(2026, 6, 10), QTime(15, 20), QTimeZone("America/New_York")));
    s.runFor(60);
    ASSERT_EQ(s.sent.size(), 1);
    EXPECT_EQ(s.sent[0].text, QByteArray("AJ03    "));
    EXPECT_EQ(s.notes, QStringList{QStringLiteral(
                           "Scheduler: clock jumped 7:19:30 forward; logo 3 stays ON as scheduled")});
    EXPECT_FALSE(s.table[0].Taken);
    EXPECT_TRUE(s.table[1].Taken);
}

// Set back from inside an on-phase to before it: one TAKE OFF, and the phase then runs when its time comes
// again. Set back from after a phase to before it: nothing at the jump.
TEST(ClockJumps, BackwardOverOneOnPhase) {
    const QDate day(2026, 6, 10);
    const QTimeZone berlin("Europe/Berlin");
    ZonedScheduler s("Europe/Berlin", QDateTime(day, QTime(10, 29)));
    s.table[0] = entry(steps(10, 30), steps(10, 40), 20, 40, 2);
    s.start();
    s.runFor(120); // on at 10:30
    ASSERT_EQ(s.takes().size(), 1);
    s.time.setNow(QDateTime(day, QTime(10, 25), berlin));
    s.runFor(1);
    EXPECT_EQ(s.notes, QStringList{QStringLiteral(
                           "Scheduler: clock jumped 0:06:00 backward; logo 2 set OFF as scheduled")});
    ASSERT_EQ(s.takes().size(), 2);
    EXPECT_EQ(s.takes()[1].text, kTakeOff);
    s.runFor(20 * 60 - 1); // 10:30 on again, 10:35 off
    expectTakes(s.takes().mid(2), {{wall(day, 10, 30, 2), kTakeOn}, {wall(day, 10, 35, 2), kTakeOff}}, 0);

    s.sent.clear();
    s.notes.clear();
    s.time.setNow(QDateTime(day, QTime(10, 20), berlin));
    s.runFor(1);
    EXPECT_TRUE(s.sent.isEmpty());
    EXPECT_EQ(s.notes, QStringList{QStringLiteral(
                           "Scheduler: clock jumped 0:25:00 backward; logo stays OFF as scheduled")});
}

// Switching the scheduler off for a while is no jump, and neither is a slow tick.
TEST(ClockJumps, TimeSwitchedOffIsNoJump) {
    ZonedScheduler s("Europe/Berlin", QDateTime(QDate(2026, 6, 10), QTime(9, 0)));
    s.start();
    s.runFor(10);
    s.scheduler.mnuScheduleOnOff_Click();
    s.time.setNow(QDateTime(QDate(2026, 6, 10), QTime(17, 0), QTimeZone("Europe/Berlin")));
    s.scheduler.mnuScheduleOnOff_Click();
    s.runFor(10);
    EXPECT_TRUE(s.notes.isEmpty());
}

// The forecast of schedule-next lists exactly the takes the scheduler sends in virtual time: across the
// week's wrap from Saturday to Sunday, on the days of a change, with a sync adjustment of 0 and +-30 s.
TEST(ScheduleForecast, ListsWhatTheSchedulerSends) {
    struct Case {
        const char* zone;
        QDate saturday;
    };
    for (const Case& c :
         {Case{"Europe/Berlin", QDate(2026, 3, 28)}, Case{"America/New_York", QDate(2026, 10, 31)}}) {
        for (const int syncAdjust : {0, 30, -30}) {
            SCOPED_TRACE(
                QStringLiteral("%1 sync %2").arg(QLatin1String(c.zone)).arg(syncAdjust).toStdString());
            ZonedScheduler s(c.zone, QDateTime(c.saturday, QTime(22, 0)));
            s.state.SyncAdjust = syncAdjust;
            s.table[0] = entry(steps(1, 30), steps(3, 30), 40, 240, 1); // in both changed hours
            s.table[1] = entry(steps(23, 0), 5760, 240, 240, 2);        // Saturday to midnight
            s.table[1].setDayMask(1 << 6);
            s.table[2] = entry(0, steps(0, 30), 120, 120, 2); // Sunday from midnight
            s.table[2].setDayMask(1 << 0);
            s.table[3] = entry(steps(5, 0), steps(6, 0), 60, 120, 3);
            const QDateTime from = s.time.now();
            const std::vector<ScheduledTake> forecast =
                NextScheduledTakes(s.table, syncAdjust, QTimeZone(c.zone), from, 100);
            s.start();
            s.runFor(9 * 3600);

            QList<Take> expected;
            for (const ScheduledTake& take : forecast)
                if (from.secsTo(take.time) < 9 * 3600 - 1)
                    expected << Take{take.time.addSecs(syncAdjust), take.on ? kTakeOn : kTakeOff};
            EXPECT_EQ(expected.size(), 12);
            expectTakes(s.takes(), expected, syncAdjust);
        }
    }
}

TEST(ScheduleForecast, FromAnInstantAndCount) {
    ScheduleTable table;
    for (ScheduleEntry& e : table.entries())
        e = ScheduleEntry{};
    table[4] = entry(steps(10, 0), steps(11, 0), 40, 120, 3); // 10 minutes on every 30
    const QTimeZone berlin("Europe/Berlin");
    // In the middle of the 10:00 phase: its end comes first; the count cuts the list.
    const std::vector<ScheduledTake> takes =
        NextScheduledTakes(table, 0, berlin, QDateTime(QDate(2026, 6, 10), QTime(10, 5), berlin), 3);
    const QDate day(2026, 6, 10);
    EXPECT_EQ(takes, (std::vector<ScheduledTake>{{wall(day, 10, 10, 2), 4, 3, false},
                                                 {wall(day, 10, 30, 2), 4, 3, true},
                                                 {wall(day, 10, 40, 2), 4, 3, false}}));
    table[4].setDayMask(0);
    EXPECT_TRUE(NextScheduledTakes(table, 0, berlin, QDateTime(day, QTime(10, 5), berlin), 3).empty());
}

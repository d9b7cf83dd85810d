#include "control/CommandBuilder.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "schedule/ConflictScan.h"
#include "schedule/ScheduleForecast.h"
#include "schedule/TakeScheduler.h"
#include "schedule/WeekPicture.h"
#include "schedule/WeekPlan.h"
#include "support/ScheduleEntries.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <random>

using namespace hdv;

namespace {

using test::entry;

constexpr std::int32_t steps(int h, int m) {
    return (h * 3600 + m * 60) / 15;
}

constexpr std::int32_t kSunday = 1, kMonday = 2, kSaturday = 64;

/// Entries that meet at the week's wrap: on-phases up to Saturday's midnight, from Sunday's midnight, one
/// take held from Saturday into Sunday, and one-minute cycles on either side of midnight.
ScheduleTable wrapTable() {
    ScheduleTable table;
    table[0] = entry(steps(23, 0), 5760, 20, 40, 1, kSaturday);             // 5 of every 10 minutes
    table[1] = entry(0, steps(1, 0), 8, 16, 2, kSunday);                    // 2 of every 4 minutes
    table[2] = entry(steps(22, 0), 5760, 240, 240, 3, kSaturday | kSunday); // held, meets itself
    table[4] = entry(0, steps(0, 30), 240, 240, 3, kSunday);                // held from midnight
    table[7] = entry(steps(23, 50), 5760, 2, 4, 4, kSaturday);              // one-minute cycles
    table[9] = entry(0, steps(0, 10), 2, 4, 1, kSunday);
    table[12] = entry(steps(21, 30), steps(22, 15), 60, 120, 2, kSaturday | kMonday);
    return table;
}

using Intervals = std::array<std::vector<std::pair<qint64, qint64>>, ScheduleTable::kEntries>; // ms

/// The PC-side scheduler in virtual time; each entry's takes as intervals of the PC's clock, from the
/// moment it was set on to the moment it was set off.
class RecordingScheduler {
public:
    RecordingScheduler(const QDateTime& start, const ScheduleTable& schedule, int syncAdjust) : time(start) {
        table = schedule;
        model.setModelNumber(5);
        state.SyncAdjust = syncAdjust;
    }
    Intervals run(std::int64_t seconds) {
        scheduler.mnuScheduleOnOff_Click();
        time.advance(seconds * 1000);
        const qint64 end = time.now().toMSecsSinceEpoch();
        for (std::size_t i = 0; i < taken.size(); ++i)
            if (onSince[i])
                taken[i].push_back({*onSince[i], end});
        return taken;
    }

    VirtualTime time;
    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    MemorySettingsStore store;
    Settings settings{store};
    ErrorFrame errors{form.error};
    LinkSession session{form.link, state};
    CommandBuilder builder{state,
                           model,
                           session,
                           form.panel,
                           form.link.lblUpLoadStatus,
                           settings,
                           errors,
                           [](const QByteArray&) {},
                           {}};
    ScheduleTable table;
    Intervals taken;
    std::array<std::optional<qint64>, ScheduleTable::kEntries> onSince;
    TakeScheduler scheduler{
        state,
        TakeScheduler::FormParts{form.strip, form.panel, form.menus, form.link.lblUpLoadStatus},
        settings,
        errors,
        builder,
        table,
        time,
        time,
        TakeSchedulerHooks{{}, {}, [this] { record(); }, {}}};

private:
    void record() {
        const qint64 now = time.now().toMSecsSinceEpoch();
        for (int i = 0; i < ScheduleTable::kEntries; ++i) {
            auto& since = onSince[std::size_t(i)];
            if (table[i].Taken && !since)
                since = now;
            else if (!table[i].Taken && since) {
                taken[std::size_t(i)].push_back({*since, now});
                since.reset();
            }
        }
    }
};

/// The phases of the week pictures that cover [from, to), joined where one week's picture ends and the
/// next one's begins, cut to the stretch; in milliseconds.
Intervals drawnPhases(const ScheduleTable& table, int syncAdjust, const QTimeZone& zone,
                      const QDateTime& from, const QDateTime& to) {
    Intervals drawn;
    for (QDate week = SundayOfWeek(from.date()); week <= to.date(); week = week.addDays(7)) {
        WeekPlanner planner;
        const WeekPlan& plan = planner.plan(table, syncAdjust, zone, week);
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            for (const OnPhase& phase : plan.phases[i]) {
                const qint64 a = std::max<qint64>(phase.from * 1000, from.toMSecsSinceEpoch());
                const qint64 b = std::min<qint64>(phase.to * 1000, to.toMSecsSinceEpoch());
                if (a >= b)
                    continue;
                if (!drawn[i].empty() && drawn[i].back().second == a)
                    drawn[i].back().second = b;
                else
                    drawn[i].push_back({a, b});
            }
        }
    }
    return drawn;
}

std::string show(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toUTC().toString(Qt::ISODateWithMs).toStdString();
}

} // namespace

// The picture's on-phases are the takes the scheduler makes: each entry is set on and off within the
// second after the drawn phase begins and ends (the scheduler acts on its once-a-second take pass), over
// Saturday evening into Sunday, with the sync adjustment moving everything by up to half a minute.
TEST(WeekTimeline, OnPhasesAreTheSchedulersTakesAcrossTheWeeksWrap) {
    const QTimeZone zone("Europe/Berlin");
    const QDateTime from(QDate(2026, 6, 13), QTime(21, 0), zone); // a Saturday
    const std::int64_t seconds = 6 * 3600;
    const QDateTime to = from.addSecs(seconds);
    const ScheduleTable table = wrapTable();
    for (const int syncAdjust : {0, 30, -30}) {
        SCOPED_TRACE(syncAdjust);
        RecordingScheduler scheduler(from, table, syncAdjust);
        const Intervals taken = scheduler.run(seconds);
        // The scheduler's first pass comes after the start; a take on at the start is set on then.
        const Intervals drawn = drawnPhases(table, syncAdjust, zone, from, to);
        for (int i = 0; i < ScheduleTable::kEntries; ++i) {
            SCOPED_TRACE(i);
            const auto& got = taken[std::size_t(i)];
            const auto& want = drawn[std::size_t(i)];
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t k = 0; k < got.size(); ++k) {
                for (const auto& [actual, due] :
                     {std::pair{got[k].first, want[k].first}, std::pair{got[k].second, want[k].second}}) {
                    EXPECT_GE(actual - due, 0) << k << ": " << show(actual) << " drawn at " << show(due);
                    EXPECT_LT(actual - due, 1000) << k << ": " << show(actual) << " drawn at " << show(due);
                }
            }
        }
        EXPECT_FALSE(taken[2].empty());
    }
}

// Over whole weeks, those of both clock changes among them, each entry's drawn phases are the TAKE ON and
// TAKE OFF of the forecast the status bar and the command-line tool show, to the second. A planner kept
// while the table changes one entry at a time draws what a fresh one draws.
TEST(WeekTimeline, OnPhasesAreTheForecastsTakesOverWholeWeeks) {
    ScheduleTable table = wrapTable();
    table[15] = entry(steps(1, 30), steps(3, 30), 20, 80, 2); // runs through both clock changes
    table[16] = entry(steps(2, 10), steps(2, 50), 40, 40, 4, kSunday);
    struct Case {
        const char* zone;
        QDate week;
    } const cases[] = {{"Europe/Berlin", QDate(2026, 3, 29)},
                       {"Europe/Berlin", QDate(2026, 10, 27)},
                       {"America/New_York", QDate(2026, 6, 10)}};
    WeekPlanner kept;
    for (const Case& c : cases) {
        const QTimeZone zone(c.zone);
        for (const int syncAdjust : {0, 30, -30}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 sync %3")
                             .arg(QLatin1String(c.zone), c.week.toString(Qt::ISODate))
                             .arg(syncAdjust)
                             .toStdString());
            table[16].Start += 1; // as a slider would
            const WeekPlan& plan = kept.plan(table, syncAdjust, zone, c.week);
            WeekPlanner fresh;
            const WeekPlan& expected = fresh.plan(table, syncAdjust, zone, c.week);
            EXPECT_EQ(plan.phases, expected.phases);

            const QDateTime weekStart = QDateTime::fromSecsSinceEpoch(plan.from, zone);
            ASSERT_EQ(weekStart.time(), QTime(0, 0));
            ASSERT_EQ(weekStart.date().dayOfWeek(), Qt::Sunday);
            EntryOnPhases forecast;
            for (const ScheduledTake& take : NextScheduledTakes(table, syncAdjust, zone, weekStart, 100000)) {
                const std::int64_t at = take.time.toSecsSinceEpoch();
                if (at >= plan.to)
                    break;
                auto& phases = forecast[std::size_t(take.entry)];
                const bool open = !phases.empty() && phases.back().to == plan.to;
                if (take.on)
                    phases.push_back({at, plan.to});
                else if (open)
                    phases.back().to = at;
                else if (at > plan.from)
                    phases.push_back({plan.from, at}); // on when the week began
            }
            EXPECT_EQ(plan.phases, forecast);
        }
    }
}

// The red band marks exactly what the editor's scan marks: the entries and days its stretches name are the
// scan's marks, and a stretch covers exactly the steps at which two or more entries are on.
TEST(WeekTimeline, ConflictsAreTheScansMarks) {
    std::vector<ScheduleTable> tables;
    tables.push_back(wrapTable());
    {
        ScheduleTable t;
        t[0] = entry(steps(10, 0), steps(12, 0), 240, 240, 1, kMonday);
        t[1] = entry(steps(12, 0), steps(13, 0), 240, 240, 2, kMonday); // only touches: no conflict
        t[2] = entry(steps(11, 0), steps(11, 30), 4, 8, 3, kMonday | kSunday);
        t[3] = entry(steps(11, 0), steps(11, 30), 4, 8, 3, kSunday); // one step after its on-phase
        tables.push_back(t);
    }
    std::mt19937 random(12);
    for (int n = 0; n < 20; ++n) {
        ScheduleTable t;
        for (int i = 0; i < ScheduleTable::kEntries; ++i) {
            if (random() % 3 == 0)
                continue;
            const std::int32_t start = std::int32_t(random() % 5700);
            const std::int32_t repeat = 1 + std::int32_t(random() % 120);
            t[i] = entry(start, start + 1 + std::int32_t(random() % 400), 1 + std::int32_t(random() % repeat),
                         repeat, 1 + std::int32_t(random() % 4), std::int32_t(random() % 128));
        }
        tables.push_back(t);
    }
    for (std::size_t n = 0; n < tables.size(); ++n) {
        SCOPED_TRACE(n);
        const ScheduleTable& t = tables[n];
        const std::vector<ConflictSpan> spans = ConflictSpans(t);
        EXPECT_EQ(MarksOf(spans), ScanForConflicts(t));
        for (int d = 0; d < 7; ++d) {
            for (std::int32_t s = 7; s < 86400; s += 15) {
                std::uint32_t on = 0;
                for (int i = 0; i < ScheduleTable::kEntries; ++i)
                    if (t[i].eligibleOn(d) && t[i].onAt(s, 1))
                        on |= 1u << i;
                const auto span = std::find_if(spans.begin(), spans.end(), [&](const ConflictSpan& c) {
                    return c.day == d && c.from <= s && s < c.to;
                });
                ASSERT_EQ(span != spans.end(), std::popcount(on) >= 2) << "day " << d << " second " << s;
                if (span != spans.end()) {
                    ASSERT_EQ(span->entries & on, on);
                }
            }
        }
    }
}

namespace {

QColor pixelAt(const QImage& image, const QPointF& at) {
    return image.pixelColor(at.toPoint());
}

/// The middle of a lane at a time of day.
QPointF laneAt(const WeekPictureLayout& layout, int day, int lane, int h, int m) {
    return {layout.xOf(h * 3600 + m * 60), layout.laneRect(day, lane).center().y()};
}

QPointF bandAt(const WeekPictureLayout& layout, int day, int h, int m) {
    return {layout.xOf(h * 3600 + m * 60), layout.rowTop(day) + layout.bandHeight / 2};
}

} // namespace

// What is painted where, and what a click there finds: on-phases in their logo's colour in their entry's
// lane, the conflicts in red in the day's band, moved with the sync adjustment, the current time as a line.
TEST(WeekTimeline, PictureAndHitTesting) {
    ScheduleTable table;
    table[3] = entry(steps(10, 0), steps(12, 0), 480, 480, 2, kMonday);   // held 10:00 to 12:00
    table[8] = entry(steps(11, 0), steps(13, 0), 20, 40, 5, kMonday);     // 5 of every 10 minutes
    table[9] = entry(steps(20, 0), steps(21, 0), 240, 240, 1, kSaturday); // alone
    const QTimeZone zone("Europe/Berlin");
    const QRectF area(0, 0, 960, 350);
    const QDateTime now(QDate(2026, 6, 10), QTime(15, 0), zone); // a Wednesday
    for (const int syncAdjust : {0, 30}) {
        SCOPED_TRACE(syncAdjust);
        WeekPlanner planner;
        const WeekPlan& plan = planner.plan(table, syncAdjust, zone, now.date());
        const QImage image = RenderWeekPicture(plan, area.size().toSize(), now);
        const WeekPictureLayout layout = WeekPictureLayout::of(area, plan);
        ASSERT_EQ(layout.lanes, (std::vector<int>{3, 8, 9}));
        const int monday = 1, tuesday = 2, wednesday = 3, saturday = 6;

        EXPECT_EQ(pixelAt(image, laneAt(layout, monday, 0, 10, 30)), LogoColour(2));
        EXPECT_EQ(pixelAt(image, laneAt(layout, monday, 1, 11, 2)), LogoColour(5));
        EXPECT_NE(pixelAt(image, laneAt(layout, monday, 1, 11, 8)), LogoColour(5)); // off-phase
        EXPECT_EQ(pixelAt(image, laneAt(layout, saturday, 2, 20, 30)), LogoColour(1));
        EXPECT_NE(pixelAt(image, laneAt(layout, tuesday, 0, 10, 30)), LogoColour(2));
        EXPECT_NE(LogoColour(2), LogoColour(5));

        const QColor red(0xe0, 0, 0);
        EXPECT_EQ(pixelAt(image, bandAt(layout, monday, 11, 2)), red);
        EXPECT_NE(pixelAt(image, bandAt(layout, monday, 11, 8)), red);
        EXPECT_NE(pixelAt(image, bandAt(layout, monday, 10, 30)), red);
        EXPECT_NE(pixelAt(image, bandAt(layout, saturday, 20, 30)), red);

        const qreal nowX = layout.xOf(15 * 3600);
        EXPECT_EQ(pixelAt(image, QPointF(nowX, layout.laneRect(wednesday, 1).center().y())),
                  QColor(0x00, 0x30, 0xc0));
        EXPECT_NE(pixelAt(image, QPointF(nowX, layout.laneRect(tuesday, 1).center().y())),
                  QColor(0x00, 0x30, 0xc0));

        struct Click {
            QPointF at;
            std::optional<int> entry;
        } const clicks[] = {
            {laneAt(layout, monday, 0, 10, 30), 3},
            {laneAt(layout, monday, 1, 11, 2), 8},
            {QPointF(layout.xOf(11 * 3600 + 450), layout.laneRect(monday, 1).center().y()), std::nullopt},
            {laneAt(layout, monday, 1, 10, 30), std::nullopt}, // another entry's phase, not in this lane
            {laneAt(layout, saturday, 2, 20, 59), 9},
            {laneAt(layout, saturday, 2, 21, 10), std::nullopt},
            {bandAt(layout, monday, 11, 2), std::nullopt},
            {QPointF(5, 5), std::nullopt},
        };
        for (const Click& click : clicks) {
            EXPECT_EQ(EntryAtPoint(area, plan, click.at), click.entry) << click.at.x() << "," << click.at.y();
        }
    }

    // Half a minute of sync moves both the phases and the band: a phase that begins at 11:00 by the
    // scheduler's clock is drawn from 10:59:30.
    WeekPlanner planner;
    const WeekPlan& shifted = planner.plan(table, 30, zone, now.date());
    const QImage wide = RenderWeekPicture(shifted, QSize(86400 / 10 + 40, 350), now);
    const WeekPictureLayout layout = WeekPictureLayout::of(QRectF(0, 0, 86400 / 10 + 40, 350), shifted);
    const qreal y = layout.laneRect(1, 1).center().y();
    EXPECT_EQ(pixelAt(wide, QPointF(layout.xOf(11 * 3600 - 15), y)), LogoColour(5));
    EXPECT_NE(pixelAt(wide, QPointF(layout.xOf(11 * 3600 - 45), y)), LogoColour(5));
    const qreal band = layout.rowTop(1) + 1;
    EXPECT_EQ(pixelAt(wide, QPointF(layout.xOf(11 * 3600 - 15), band)), QColor(0xe0, 0, 0));
    EXPECT_NE(pixelAt(wide, QPointF(layout.xOf(11 * 3600 - 45), band)), QColor(0xe0, 0, 0));
}

/*
 * Drives the tool's time commands against stored settings and the emulated device: the PC
 * scheduler's next takes, the device clock's drift, stored daylight-saving rules against the PC's
 * zone, and the week picture. ZoneForTest sets TZ for one scope so the tool works in that zone.
 * The schedule tests fill the table through comma-separated stored lists with one position per
 * entry. Usage errors are expected to exit 2, and a mismatch or a failed write to exit 1.
 */
#include "cli/CliHarness.h"
#include "schedule/WeekPicture.h"
#include "schedule/WeekPlan.h"

#include <QFile>
#include <QImage>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <ctime>

using namespace hdv;
using namespace hdv::test;

namespace {

/// The PC's zone for one test: the TZ variable, as a shell would set it.
class ZoneForTest {
public:
    // Keeps the old value and whether TZ was set at all, so that an unset TZ is unset again rather
    // than left empty. tzset makes the C library reread the variable at once.
    explicit ZoneForTest(const char* zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneForTest() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        // Calls tzset again after the restore so that later code sees the PC's own zone.
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace

// The PC scheduler's next takes from the stored table, in the zone of TZ, across the spring change.
TEST(CliTime, ScheduleNextListsTheTakesInThePcsZone) {
    CliBench bench;
    // Entry 3: ten minutes on at 02:30 every day, one cycle an hour until 03:30; logo 2.
    bench.store(QStringLiteral("S_Start"),
                QStringLiteral("-1,-1,600,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,"));
    // The values count 15-second steps, as entry 3's comment bears out: start 600 × 15 s = 02:30,
    // end 840 → 03:30, on 40 → 10 minutes, off 240 → one hour, the cycle length. Mask 127 sets all
    // seven day bits.
    bench.store(QStringLiteral("S_End"), QStringLiteral("0,0,840,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    bench.store(QStringLiteral("S_ON"), QStringLiteral("0,0,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    bench.store(QStringLiteral("S_OFF"), QStringLiteral("0,0,240,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    bench.store(QStringLiteral("S_Logo"), QStringLiteral("0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    bench.store(QStringLiteral("S_Days"), QStringLiteral("0,0,127,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    // A snapshot that proves schedule-next only reads the stored values.
    const StoredValues before = bench.stored();
    ZoneForTest berlin("Europe/Berlin");

    // Expects two events on the 29th and two on the 30th, all at +02:00 because both days are
    // already summer time.
    const ToolRun run =
        bench.run({"schedule-next", "--from", "2026-03-28T12:00:00", "--count", "4", "--json"}, false);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonArray list = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 4) << run.out.toStdString();
    // Nothing after noon on the 28th; the 29th skips 02:00-03:00, so its 02:30 phase starts at 03:00.
    QStringList seen;
    // Entry 3 is the third position in the stored lists.
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        EXPECT_EQ(o.value(QStringLiteral("entry")).toInt(), 3);
        EXPECT_EQ(o.value(QStringLiteral("logo")).toInt(), 2);
        seen << o.value(QStringLiteral("time")).toString() + QLatin1Char(' ') +
                    o.value(QStringLiteral("action")).toString();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("2026-03-29T03:00:00+02:00 on"),
                                 QStringLiteral("2026-03-29T03:10:00+02:00 off"),
                                 QStringLiteral("2026-03-30T02:30:00+02:00 on"),
                                 QStringLiteral("2026-03-30T02:40:00+02:00 off")}));
    EXPECT_EQ(bench.stored(), before) << "a listing stores nothing";

    // A start inside the on-phase (02:35) lists only the pending off at 02:40. The text form
    // separates its columns with two spaces.
    const ToolRun text =
        bench.run({"schedule-next", "--from", "2026-03-30T02:35:00+02:00", "--count", "1"}, false);
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    EXPECT_EQ(text.out, QStringLiteral("2026-03-30T02:40:00+02:00  entry  3  logo  2  off\n"));

    // An unparsable date and an option that the command does not take both give exit code 2.
    EXPECT_EQ(bench.run({"schedule-next", "--from", "tomorrow"}, false).code, 2);
    EXPECT_EQ(bench.run({"status", "--count", "3"}, false).code, 2);
}

// setClock shifts only the emulated device's answers. offsetSeconds must stay 0 while the measured
// drift is near 5 s; the 0.5 s slack covers the time the exchange takes.
TEST_F(ToolAgainstDevice, ClockReportsTheDriftOfTheDevicesClock) {
    // The device's clock runs five seconds ahead of the PC's.
    bench.generator.setClock([] { return QDateTime::currentDateTime().addSecs(5); });
    const ToolRun run = bench.run({"clock", "--json"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_TRUE(
        QTime::fromString(o.value(QStringLiteral("device")).toString(), QStringLiteral("HH:mm:ss")).isValid())
        << run.out.toStdString();
    EXPECT_TRUE(QDateTime::fromString(o.value(QStringLiteral("pc")).toString(), Qt::ISODateWithMs).isValid());
    EXPECT_EQ(o.value(QStringLiteral("offsetSeconds")).toInt(), 0);
    EXPECT_NEAR(o.value(QStringLiteral("driftSeconds")).toDouble(), 5.0, 0.5);
}

// The same stored rules must match Berlin (matches true) but not New York, where the changes fall
// on other dates. The mismatch exits 1 with a message about this PC's zone.
TEST(CliTime, DstCheckComparesTheStoredRulesWithThePcsZone) {
    CliBench bench;
    bench.store(QStringLiteral("DST_SpringDate"), QStringLiteral("3,0,5"));
    bench.store(QStringLiteral("DST_FallDate"), QStringLiteral("10,0,5"));
    {
        ZoneForTest berlin("Europe/Berlin");
        const ToolRun run = bench.run({"dst-check", "--json"}, false);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
        EXPECT_TRUE(o.value(QStringLiteral("matches")).toBool()) << run.out.toStdString();
    }
    ZoneForTest newYork("America/New_York");
    const ToolRun run = bench.run({"dst-check"}, false);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("this PC's zone on"))) << run.err.toStdString();
}

// The week picture from the stored table, written by the tool as its own process (which draws the texts
// too): the entry's on-phase in its logo's colour on its day, nothing on the others; a bad date or a
// missing or unwritable output file is refused and leaves no file.
TEST(CliTime, ScheduleTimelineWritesTheWeekPicture) {
    CliBench bench;
    // Entry 2: on from 10:00 to 12:00 on Mondays, logo 3.
    bench.store(QStringLiteral("S_Start"),
                QStringLiteral("-1,2400,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,"));
    // In the same 15-second units, 2400 → 10:00, 2880 → 12:00, and 480 → two hours for both the on
    // time and the cycle, so one on-phase fills the window. Mask 2 sets only the Monday bit, which
    // is day 1 in the layout.
    bench.store(QStringLiteral("S_End"), QStringLiteral("0,2880,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    bench.store(QStringLiteral("S_ON"), QStringLiteral("0,480,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    bench.store(QStringLiteral("S_OFF"), QStringLiteral("0,480,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    bench.store(QStringLiteral("S_Logo"), QStringLiteral("0,3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    bench.store(QStringLiteral("S_Days"), QStringLiteral("0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    ZoneForTest berlin("Europe/Berlin");
    const QString out = bench.scratch(QStringLiteral("week.png"));

    const ToolRun run = bench.runProcess({"schedule-timeline", "-o", out, "--week-of", "2026-06-10"}, false);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QImage picture(out);
    ASSERT_FALSE(picture.isNull());
    // Plans the same entry in memory (index 1 is entry 2) for the same week, so the picture's
    // geometry is computed rather than hard-coded.
    ScheduleTable table;
    table[1].Start = 2400;
    table[1].End = 2880;
    table[1].TOn = table[1].Repeat = 480;
    table[1].Logo = 3;
    table[1].setDayMask(2);
    WeekPlanner planner;
    const WeekPlan& plan = planner.plan(table, 0, QTimeZone("Europe/Berlin"), QDate(2026, 6, 10));
    const WeekPictureLayout layout =
        WeekPictureLayout::of(QRectF(QPointF(0, 0), QSizeF(picture.size())), plan);
    ASSERT_EQ(layout.lanes, std::vector<int>{1});
    // Samples the picture at a time of day on a day's first lane. 10:15 and 11:45 lie inside
    // 10:00–12:00, 12:15 lies after it, and day 2 is outside the mask.
    const auto at = [&](int day, int hour, int minute) {
        return picture.pixelColor(
            QPointF(layout.xOf(hour * 3600 + minute * 60), layout.laneRect(day, 0).center().y()).toPoint());
    };
    EXPECT_EQ(at(1, 10, 15), LogoColour(3));
    EXPECT_EQ(at(1, 11, 45), LogoColour(3));
    EXPECT_NE(at(1, 12, 15), LogoColour(3));
    EXPECT_NE(at(2, 10, 15), LogoColour(3));

    const QString missing = bench.scratch(QStringLiteral("no/such/folder/week.png"));
    // A missing output, a date not in ISO form, and --week-of on a command that does not take it
    // each give exit code 2 and a message.
    for (const QStringList& arguments :
         {QStringList{"schedule-timeline"},
          QStringList{"schedule-timeline", "-o", out, "--week-of", "10.6.2026"},
          QStringList{"schedule-next", "--week-of", "2026-06-10"}}) {
        const ToolRun refused = bench.run(arguments, false);
        EXPECT_EQ(refused.code, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(refused.err.isEmpty());
    }
    // An output in a folder that does not exist fails only at writing: exit 1, the path in the
    // message, and no file left behind.
    const ToolRun unwritable = bench.run({"schedule-timeline", "-o", missing}, false);
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_TRUE(unwritable.err.contains(missing)) << unwritable.err.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

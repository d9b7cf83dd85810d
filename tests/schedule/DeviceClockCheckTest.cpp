/*
 * Checks the helpers for the device's clock. It covers reading a clock reply as a drift against
 * the PC time, the monitor that shows that drift on a label and warns once while it stays past a
 * limit, parsing daylight-saving rules written as month, weekday and week and dating them,
 * comparing those rules with a zone's changes, and the text that sets the PC clock beside the
 * device's last report. The monitor picks up changes to the offset in SharedState and to the limit
 * in Settings made between replies.
 */
#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "schedule/ClockDrift.h"
#include "schedule/DstRuleCheck.h"

#include <gtest/gtest.h>

using namespace hdv;

TEST(ClockDrift, ReadsTheDevicesTimeAgainstThePcLessTheOffset) {
    // The PC time carries 250 ms, so every drift below is a difference ending in .25 or .75,
    // rounded to tenths with the half going away from zero: 14:30:07 against 14:30:07.250 is -0.25
    // and reads -0.3.
    const QDateTime pc(QDate(2026, 12, 4), QTime(14, 30, 7, 250));
    struct Case {
        const char* line;
        int offset;
        std::optional<double> drift;
    };
    // Drift is the device time plus FOT/PPS seconds, minus the PC time less the offset: 14:30:12
    // with offset 5 gives 12 - (7.25 - 5) = 9.75, read as 9.8. A difference beyond half a day is
    // wrapped by one day: 00:00:01 is 52206.25 s behind and becomes 34193.75 ahead.
    const Case cases[] = {
        {"Time=14:30:07 FOT 0 PPS 25", 0, -0.3},
        {"Time=14:30:07 FOT 10 PPS 25", 0, 0.2}, // 10 fields of 25 are 0.4 s
        {"Time=14:30:12 FOT 0 PPS 30", 0, 4.8},
        {"Time=14:30:12", 5, 9.8},                    // set 5 s behind the PC, found 5 s ahead
        {"Time=14:30:02 FOT 0 PPS 30", 5, -0.3},      // set 5 s behind, still there
        {"xxTime= 9:05:00 FOT 1 PPS 0", 0, -19507.3}, // a rate of 0 adds no fraction
        {"Time=00:00:01 FOT 0 PPS 25", 0, 34193.8},
        {"Time=25:00:00 FOT 0 PPS 25", 0, std::nullopt},
        {"Time=14:3", 0, std::nullopt},
        {"Time=FOT 1 PPS 25", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto report = ReadClockReply(QByteArray(c.line), pc, c.offset);
        ASSERT_EQ(report.has_value(), c.drift.has_value());
        if (report) {
            EXPECT_DOUBLE_EQ(report->driftSeconds, *c.drift);
        }
    }
    // Half a day either way: just after midnight on the device, just before on the PC.
    const QDateTime lateEvening(QDate(2026, 12, 4), QTime(23, 59, 59));
    EXPECT_DOUBLE_EQ(ReadClockReply("Time=00:00:02 FOT 0 PPS 25", lateEvening, 0)->driftSeconds, 3);
    EXPECT_DOUBLE_EQ(
        ReadClockReply("Time=23:59:56 FOT 0 PPS 25", QDateTime(QDate(2026, 12, 5), QTime(0, 0, 1)), 0)
            ->driftSeconds,
        -5);
    // deviceText keeps only the time of day from the reply, without the field count.
    EXPECT_EQ(ReadClockReply("Time=14:30:07 FOT 3 PPS 25", pc, 0)->deviceText, QStringLiteral("14:30:07"));
}

TEST(ClockDrift, ShowsTheDriftAndWarnsOncePerExcursion) {
    VirtualTime time(QDateTime(QDate(2026, 12, 4), QTime(14, 30, 0)));
    SharedState state;
    MemorySettingsStore store;
    Settings settings{store};
    Label label;
    QStringList notes;
    ClockDriftMonitor monitor(state, settings, time, label, [&](const QString& t) { notes << t; });

    // 1.0 s fast is shown without a note, while 3.0 s slow in the next reply turns the label red
    // and adds the single warning.
    monitor.clockReplyReceived("Time=14:30:01 FOT 0 PPS 25");
    EXPECT_EQ(label.caption, QStringLiteral("Device clock 1.0 s fast"));
    EXPECT_TRUE(notes.isEmpty());
    monitor.clockReplyReceived("Time=14:29:57 FOT 0 PPS 25");
    EXPECT_EQ(label.caption, QStringLiteral("Device clock 3.0 s slow"));
    EXPECT_EQ(label.foreColour, colours::Red);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QStringLiteral("3.0 s slow"))) << notes[0].toStdString();
    EXPECT_TRUE(notes[0].contains(QStringLiteral("\"Send Time and Date\""))) << notes[0].toStdString();
    monitor.clockReplyReceived("Time=14:29:56 FOT 0 PPS 25");
    EXPECT_EQ(notes.size(), 1) << "one warning while it stays beyond the limit";
    // Back on time, the label returns to the colour of a default Label, which ends the excursion.
    monitor.clockReplyReceived("Time=14:30:00 FOT 0 PPS 25");
    EXPECT_EQ(label.caption, QStringLiteral("Device clock on time"));
    EXPECT_EQ(label.foreColour, Label{}.foreColour);
    // A larger limit from the settings; an offset the device was set with is no drift.
    settings.write(settings::ClockDriftWarn, QStringLiteral("5"));
    // With ClockAdjust at -4 the device is expected 4 s ahead of the PC, so 14:30:08 against
    // 14:30:00 reads 4.0 s fast, which is under the new limit of 5 and gives no note.
    state.ClockAdjust = -4;
    monitor.clockReplyReceived("Time=14:30:08 FOT 0 PPS 25");
    EXPECT_EQ(label.caption, QStringLiteral("Device clock 4.0 s fast"));
    EXPECT_EQ(notes.size(), 1);
    monitor.clockReplyReceived("Time=--:--:-- FOT 0 PPS 25");
    // Five replies were readable before this one, so a count that stays at five shows the
    // unreadable reply was dropped.
    EXPECT_EQ(monitor.reports(), 5) << "a reply that is no time of day is no report";
}

TEST(DstRule, DatesOfARule) {
    struct Case {
        const char* rule;
        int year;
        std::optional<QDate> date;
    };
    // A rule reads month, weekday, week; weekday 0 and 7 both mean Sunday, weeks 5 and 8 both give
    // the last such weekday of the month, and months 0 and 13 parse but give no date.
    const Case cases[] = {
        {"3, 0, 2", 2026, QDate(2026, 3, 8)},  // second Sunday of March
        {"11,0,1", 2026, QDate(2026, 11, 1)},  // first Sunday of November
        {"3,0,5", 2026, QDate(2026, 3, 29)},   // last Sunday of March
        {"10,0,5", 2027, QDate(2027, 10, 31)}, // last Sunday of October
        {"3,0,8", 2026, QDate(2026, 3, 29)},   // week 8 counts as the last
        {"4,7,1", 2026, QDate(2026, 4, 5)},    // day 7 is Sunday
        {"9,6,4", 2026, QDate(2026, 9, 26)},   // fourth Saturday
        {"0,0,1", 2026, std::nullopt},         // no month, no change
        {"13,0,1", 2026, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const auto rule = ParseDstRule(QString::fromLatin1(c.rule));
        ASSERT_TRUE(rule);
        EXPECT_EQ(DstRuleDate(*rule, c.year), c.date);
    }
    // An empty field or a missing third field fails to parse at all.
    EXPECT_FALSE(ParseDstRule(QStringLiteral(",0,1")));
    EXPECT_FALSE(ParseDstRule(QStringLiteral("3,,1")));
    EXPECT_FALSE(ParseDstRule(QStringLiteral("3,0")));
}

TEST(DstRule, ComparedWithThePcsZone) {
    const QDateTime january(QDate(2026, 1, 10), QTime(12, 0), QTimeZone::utc());
    struct Case {
        const char* zone;
        const char* spring;
        const char* fall;
        QString differences;
    };
    // differences() gives one sentence for each season in which the dates differ and is empty when
    // they agree; a zone without changes, such as UTC, counts as matching a rule of month 0 and is
    // described as not changing otherwise.
    const Case cases[] = {
        {"America/New_York", "3, 0, 2", "11, 0, 1", QString()},
        {"Europe/Berlin", "3,0,5", "10,0,5", QString()},
        {"Europe/Berlin", "3, 0, 2", "11, 0, 1",
         QStringLiteral(
             "In spring the device would change on 8 March, this PC's zone on 29 March. In fall the "
             "device would change on 1 November, this PC's zone on 25 October.")},
        {"UTC", "3, 0, 2", "0,0,1",
         QStringLiteral("In spring the device would change on 8 March, this PC's zone does not change.")},
        {"UTC", "0,0,1", "0,0,1", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const DstComparison result =
            CompareDstRules(QLatin1String(c.spring), QLatin1String(c.fall), QTimeZone(c.zone), january);
        EXPECT_EQ(result.differences(), c.differences);
        EXPECT_EQ(result.matches(), c.differences.isEmpty());
    }
    // After this year's spring change the next one is next year's, the rule's too.
    const DstComparison later =
        CompareDstRules(QStringLiteral("3,0,5"), QStringLiteral("10,0,5"), QTimeZone("Europe/Berlin"),
                        QDateTime(QDate(2026, 4, 1), QTime(0, 0), QTimeZone::utc()));
    // From 1 April 2026, Berlin's next spring change is 28 March 2027, and rule 3,0,5 is dated in
    // that same year, so the two still match.
    EXPECT_EQ(later.spring.pc, QDate(2027, 3, 28));
    EXPECT_TRUE(later.matches());
}

TEST(ClockComparison, ThePcsTimeAndTheDevicesRunOnFromItsLastReport) {
    const QDateTime now(QDate(2026, 12, 4), QTime(14, 2, 31));
    // Without a report, the text gives only the PC time.
    EXPECT_EQ(ClockDriftMonitor::Comparison(now, std::nullopt),
              QStringLiteral("PC 14:02:31 \u00b7 device not reported yet"));
    // 14:02:31 plus the offset of 5 s plus the drift of -2 s gives the device time of 14:02:34,
    // and the age is now minus report.pc, which is 40 s.
    ClockDriftReport report;
    report.pc = now.addSecs(-40);
    report.offsetSeconds = 5;
    report.driftSeconds = -2;
    EXPECT_EQ(ClockDriftMonitor::Comparison(now, report),
              QStringLiteral("PC 14:02:31 \u00b7 device 14:02:34, 2.0 s slow, reported 40 s ago"))
        << "the device's clock holds the offset it was set with, less its drift";
}

/*
 * Checks the scheduler's status line and NextTakeWatch, which finds the next time a logo switches
 * from the schedule table, a time zone and the current time. The status text gives the logo, ON or
 * OFF, the weekday and clock time, and a countdown. It reads Next: none when there is no take, and
 * Scheduler off when the scheduler is not running.
 */
#include "schedule/SchedulerStatus.h"

#include <gtest/gtest.h>

using namespace hdv;

TEST(SchedulerStatus, NamesTheNextTakeAndCountsDown) {
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now(QDate(2026, 12, 10), QTime(18, 47, 55), zone); // a Thursday
    const ScheduledTake on{QDateTime(QDate(2026, 12, 10), QTime(20, 0), zone), 2, 3, true};
    const ScheduledTake off{QDateTime(QDate(2026, 12, 12), QTime(7, 0, 1), zone), 2, 3, false};
    EXPECT_EQ(SchedulerStatusText(true, on, now), QStringLiteral("Next: logo 3 ON Thu 20:00:00 in 1:12:05"));
    // From Thursday 18:47:55 to Saturday 07:00:01 is 36 h 12 min 6 s, so the countdown keeps
    // counting hours past one day.
    EXPECT_EQ(SchedulerStatusText(true, off, now),
              QStringLiteral("Next: logo 3 OFF Sat 07:00:01 in 36:12:06"));
    EXPECT_EQ(SchedulerStatusText(true, std::nullopt, now), QStringLiteral("Next: none"));
    EXPECT_EQ(SchedulerStatusText(false, on, now), QStringLiteral("Scheduler off"));
}

TEST(SchedulerStatus, TheWatchFollowsTheTableAndTheClock) {
    const QTimeZone zone("Europe/Berlin");
    ScheduleTable table;
    for (ScheduleEntry& e : table.entries())
        e = ScheduleEntry{};
    table[0].Start = 10 * 240; // 10:00, on 10 minutes every 30, every day
    table[0].End = 11 * 240;
    table[0].TOn = 40;
    table[0].Repeat = 120;
    table[0].Logo = 2;
    table[0].setDayMask(0x7F);
    NextTakeWatch watch;
    const QDateTime at(QDate(2026, 6, 10), QTime(9, 0), zone);
    auto next = watch.next(table, 0, zone, at);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->time, QDateTime(QDate(2026, 6, 10), QTime(10, 0), zone));
    EXPECT_EQ(next->logo, 2);

    table[0].Logo = 4; // an edit counts at once, within the same second
    // Asking again with exactly the same time already returns the new logo, so the watch does not
    // reuse an earlier answer for an unchanged clock.
    next = watch.next(table, 0, zone, at);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->logo, 4);

    // At 10:05 the first on-phase, from 10:00 to 10:10, is running, so the next change is its
    // switch-off.
    next = watch.next(table, 0, zone, QDateTime(QDate(2026, 6, 10), QTime(10, 5), zone));
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->on) << "inside the phase, its end comes next";
}

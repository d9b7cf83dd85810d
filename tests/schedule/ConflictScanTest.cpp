/*
 * Checks the schedule conflict scan, which marks, for each entry and weekday, where the on-phases
 * of two enabled entries meet. Every table here is scanned both by ScanForConflicts and by
 * ScanForConflictsBySampling, and the two results must match. The marks are then checked against
 * hand-built rule cases, a case that depends on the day masks, and 300 random tables. The helpers
 * below build tables and print tables and marks, so a random round that fails can be rebuilt from
 * its message.
 */
#include "schedule/ConflictScan.h"
#include "support/ScheduleEntries.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace hdv;

namespace {

using test::entry;

// Places the given entries in slots 0 onward and fills every remaining slot with a Start of -1 and
// zeros, which the rule cases show never takes part, so only the given entries can conflict.
ScheduleTable tableOf(std::initializer_list<ScheduleEntry> entries) {
    ScheduleTable table;
    int i = 0;
    for (const ScheduleEntry& e : entries)
        table[i++] = e;
    for (; i < ScheduleTable::kEntries; ++i)
        table[i] = entry(-1, 0, 0, 0, 0, 0);
    return table;
}

// Prints one line per slot with all its fields and its day mask, so a failing random table can be
// rebuilt by hand.
std::string describe(const ScheduleTable& table) {
    std::ostringstream out;
    for (int i = 0; i < ScheduleTable::kEntries; ++i) {
        const ScheduleEntry& e = table[i];
        out << i << ": start " << e.Start << " end " << e.End << " ton " << e.TOn << " repeat " << e.Repeat
            << " logo " << e.Logo << " days " << e.dayMask() << '\n';
    }
    return out.str();
}

// Prints each entry's marks as seven characters, x for a marked day and . for an unmarked one, in
// day order 0 to 6.
std::string describe(const ConflictMarks& marks) {
    std::ostringstream out;
    for (int i = 0; i < ScheduleTable::kEntries; ++i) {
        out << i << ':';
        for (bool d : marks.day[std::size_t(i)])
            out << (d ? 'x' : '.');
        out << ' ';
    }
    return out.str();
}

/// Which entries are marked on a day.
std::vector<int> markedOn(const ConflictMarks& marks, int day) {
    std::vector<int> entries;
    for (int i = 0; i < ScheduleTable::kEntries; ++i)
        if (marks.day[std::size_t(i)][std::size_t(day)])
            entries.push_back(i);
    return entries;
}

} // namespace

TEST(ConflictScan, RuleCases) {
    struct Case {
        const char* name;
        ScheduleTable table;
        std::vector<int> marked; // on every day set in the entries' masks (all tables here use one mask)
    };
    // Times are 15-second steps, 5760 to a day; an entry with TOn 4 and Repeat 8 from step 0 is on
    // in steps 0–4, 8–12 and so on, and one starting at 4 is on in 4–8, so the phases touch and
    // are marked, while with TOn 3 the step 3–4 stays free.
    const Case cases[] = {
        {"on-phases that follow each other without a gap count as overlapping",
         tableOf({entry(0, 5760, 4, 8, 1), entry(4, 5760, 4, 8, 2)}),
         {0, 1}},
        {"one free step between on-phases keeps them apart",
         tableOf({entry(0, 5760, 3, 8, 1), entry(4, 5760, 3, 8, 2)}),
         {}},
        {"windows that merely touch are not marked",
         tableOf({entry(0, 240, 4, 4, 1), entry(240, 480, 4, 4, 1)}),
         {}},
        {"overlapping windows of whole-window entries",
         tableOf({entry(0, 241, 4, 4, 1), entry(240, 480, 4, 4, 1)}),
         {0, 1}},
        {"only the entries that meet are marked",
         tableOf({entry(0, 100, 4, 4, 1), entry(200, 300, 4, 4, 2), entry(50, 150, 4, 4, 3)}),
         {0, 2}},
        {"the same logo twice is an overlap too",
         tableOf({entry(10, 20, 1, 1, 2), entry(15, 25, 1, 1, 2)}),
         {0, 1}},
        {"disabled entries never take part",
         tableOf({entry(0, 5760, 4, 4, 1), entry(-1, 5760, 4, 4, 1), entry(0, 5760, 4, 4, 0),
                  entry(0, 5760, 0, 4, 1), entry(0, 5760, 4, 0, 1), entry(0, 5760, 4, 4, 1, 0),
                  entry(0, 5760, 4, 4, -1)}),
         {}},
        {"an End at or before Start never overlaps",
         tableOf({entry(0, 5760, 4, 4, 1), entry(300, 300, 4, 4, 2)}),
         {}},
        {"a window past midnight is cut at the end of the day",
         tableOf({entry(5759, 9000, 4, 4, 1), entry(5700, 5760, 4, 4, 2)}),
         {0, 1}},
    };
    // Each case must give the same result from both scans, mark exactly the listed entries on all
    // seven days, and report through logo(i) exactly the listed entries.
    for (const Case& c : cases) {
        const ConflictMarks exact = ScanForConflicts(c.table);
        const ConflictMarks sampled = ScanForConflictsBySampling(c.table);
        EXPECT_EQ(exact, sampled) << c.name;
        for (int d = 0; d < 7; ++d)
            EXPECT_EQ(markedOn(exact, d), c.marked) << c.name << ", day " << d;
        for (int i = 0; i < ScheduleTable::kEntries; ++i) {
            const bool expected = std::find(c.marked.begin(), c.marked.end(), i) != c.marked.end();
            EXPECT_EQ(exact.logo(i), expected) << c.name << ", entry " << i;
        }
    }
}

TEST(ConflictScan, DaysAreMarkedOnlyWhereBothEntriesRun) {
    // Monday to Friday against Friday to Sunday: they meet on Friday only.
    const ScheduleTable table =
        tableOf({entry(0, 5760, 4, 4, 1, 0b0111110), entry(0, 5760, 4, 4, 2, 0b1100001 | 32)});
    // Bit 0 is Sunday: the first mask sets bits 1 to 5, and the second sets bits 0 and 6 plus,
    // through the added 32, bit 5, so bit 5, Friday, is the only bit both masks share.
    const ConflictMarks marks = ScanForConflicts(table);
    EXPECT_EQ(marks, ScanForConflictsBySampling(table));
    // markedOn takes the day as the bit index, so both entries may appear on day 5 and neither on
    // any other day.
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(markedOn(marks, d), (d == 5 ? std::vector<int>{0, 1} : std::vector<int>{})) << "day " << d;
}

TEST(ConflictScan, IntervalComputationAgreesWithSamplingOnRandomTables) {
    // A fixed seed rebuilds the same tables on every run, so the round number in a failure
    // identifies the table.
    std::mt19937 random(20260104);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Three shapes of table: whole-day values as an operator sets them; dense small values in which on-phases
    // of short cycles nearly meet, plus the odd stored value out of the editor's ranges; and mid-sized cycles
    // in windows near the length after which two cycles repeat their relative position.
    for (int round = 0; round < 300; ++round) {
        ScheduleTable table;
        const int shape = round % 3;
        for (int i = 0; i < ScheduleTable::kEntries; ++i) {
            ScheduleEntry& e = table[i];
            if (shape == 1) {
                // About one Start in seven is -1, one End in nine lands past the day's end, and
                // one Repeat in ten is negative, so disabled and out-of-range entries are mixed in
                // with live ones.
                e.Start = pick(0, 6) == 0 ? -1 : pick(-3, 60);
                e.End = pick(0, 8) == 0 ? pick(5700, 6000) : e.Start + pick(-2, 120);
                e.TOn = pick(-1, 6);
                e.Repeat = pick(0, 9) == 0 ? -pick(1, 8) : pick(0, 12);
            } else if (shape == 2) {
                e.Start = pick(0, 200);
                e.End = e.Start + pick(1, 2500);
                e.TOn = pick(1, 10);
                e.Repeat = pick(2, 60);
            } else {
                e.Start = pick(0, 5) == 0 ? -1 : pick(0, 5759);
                e.End = pick(0, 5) == 0 ? -1 : pick(0, 5760);
                e.TOn = pick(0, 480);
                // One time in four Repeat equals TOn, which gives an entry that is on for its
                // whole window.
                e.Repeat = pick(0, 3) == 0 ? e.TOn : pick(0, 480);
            }
            e.Logo = pick(-1, 4);
            // One mask in four is 127, all seven days; the rest are drawn from 0 to 127, so a mask
            // with no day at all is possible.
            e.setDayMask(pick(0, 3) == 0 ? 127 : pick(0, 127));
        }
        const ConflictMarks exact = ScanForConflicts(table);
        const ConflictMarks sampled = ScanForConflictsBySampling(table);
        // The test stops at the first round where the scans disagree and prints both sets of marks
        // and the table.
        ASSERT_EQ(exact, sampled) << "round " << round << "\nexact   " << describe(exact) << "\nsampled "
                                  << describe(sampled) << '\n'
                                  << describe(table);
    }
}

/*
 * Checks how ScheduleTable turns six comma-separated settings texts (start, end, on time, repeat,
 * logo, day mask) into twenty ScheduleEntry records and back. It also checks the rules on a single
 * entry: time formatting, which days it runs on, its time window and its on-phase. Load parses the
 * texts into entries, and columns() and Save_Settings write the entries back as texts, so loading
 * and then calling columns() must return the stored texts unchanged. Times count in 15-second
 * steps, so 240 is one hour and 5760 a full day.
 */
#include "schedule/ScheduleTable.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/settings/StartupRepairs.h"

#include <gtest/gtest.h>

using namespace hdv;

namespace {

// Builds the six columns from each key's fallback text, in the order Load takes them: start, end,
// on time, repeat, logo, day mask.
ScheduleTable::Columns defaultColumns() {
    return {settings::S_Start.fallback(), settings::S_End.fallback(),  settings::S_ON.fallback(),
            settings::S_OFF.fallback(),   settings::S_Logo.fallback(), settings::S_Days.fallback()};
}

/// A column of 20 fields, the given ones first and "0" for the rest.
QString column(std::initializer_list<const char*> first) {
    QString text;
    int n = 0;
    for (const char* field : first) {
        text += QLatin1String(field) + QLatin1Char(',');
        ++n;
    }
    // Every field is followed by its own comma, the last one too. If fewer than kEntries fields
    // are given, zeros pad the text up to kEntries fields; any extra given fields are kept as they
    // are.
    for (; n < ScheduleTable::kEntries; ++n)
        text += QStringLiteral("0,");
    return text;
}

} // namespace

TEST(ScheduleTable, NoSettingsLoadsEveryEntryOffAndStoresTheDefaults) {
    MemorySettingsStore store;
    Settings settings(store);
    // Start-up reads the columns through its repair, which writes the defaults back.
    const settings::Key keys[] = {settings::S_Start, settings::S_End,  settings::S_ON,
                                  settings::S_OFF,   settings::S_Logo, settings::S_Days};
    ScheduleTable::Columns columns;
    for (std::size_t k = 0; k < columns.size(); ++k)
        columns[k] = repairs::ReadScheduleColumn(settings, keys[k]);

    // Loading the fallback texts leaves every entry switched off: Start -1, every other number 0,
    // no day set and not taken.
    ScheduleTable table;
    table.Load(columns);
    for (const ScheduleEntry& e : table.entries()) {
        EXPECT_EQ(e.Start, -1);
        EXPECT_EQ(e.End, 0);
        EXPECT_EQ(e.TOn, 0);
        EXPECT_EQ(e.Repeat, 0);
        EXPECT_EQ(e.Logo, 0);
        EXPECT_EQ(e.dayMask(), 0);
        EXPECT_FALSE(e.Taken);
    }
    // Each key in the store must hold its fallback text, which shows the repair wrote it back when
    // it read the key.
    for (const settings::Key& key : keys)
        EXPECT_EQ(store.value(key.key()), key.fallback()) << key.name;
}

TEST(ScheduleTable, DayMaskSetsDaysFromTheLowSevenBitsOnly) {
    struct Case {
        const char* mask;
        std::array<bool, 7> days; // Sunday first
    };
    // Bit 0 is Sunday and bit 6 is Saturday. 65 = 1 + 64 gives Sunday and Saturday, and 62 = 2 + 4
    // + 8 + 16 + 32 gives Monday to Friday. Bits from 128 upward are dropped, so 255 acts like
    // 127, and 128 and 384 act like 0.
    const Case cases[] = {
        {"127", {true, true, true, true, true, true, true}},
        {"65", {true, false, false, false, false, false, true}},
        {"62", {false, true, true, true, true, true, false}},
        {"128", {}},
        {"384", {}},
        {"255", {true, true, true, true, true, true, true}},
        {"0", {}},
    };
    for (const Case& c : cases) {
        ScheduleTable::Columns columns = defaultColumns();
        columns[5] = column({c.mask});
        ScheduleTable table;
        table.Load(columns);
        for (int d = 0; d < 7; ++d)
            EXPECT_EQ(table[0].Days[std::size_t(d)], c.days[std::size_t(d)])
                << "mask " << c.mask << " day " << d;
        EXPECT_FALSE(table[0].Days[7]) << "flag 7 is never set";
    }
}

TEST(ScheduleTable, SaveAndReloadReproducesTheSixTextsThenStoresTheSyncAdjustment) {
    // columns() must give these texts back byte for byte. So each field is already written the way
    // the table writes it: a plain integer followed by a comma, with fifteen zero fields after the
    // five given ones.
    const ScheduleTable::Columns stored{
        column({"240", "-1", "5759", "0", "17"}), column({"480", "0", "5760", "12", "20"}),
        column({"4", "0", "480", "1", "3"}),      column({"8", "0", "480", "2", "3"}),
        column({"3", "0", "4", "31", "1"}),       column({"62", "0", "127", "65", "1"}),
    };
    ScheduleTable table;
    table.Load(stored);
    EXPECT_EQ(table.columns(), stored);

    MemorySettingsStore store;
    Settings settings(store);
    // Save_Settings writes the six columns and then its second argument under gsync_adjust. A
    // writeCount of 7 shows exactly one write per key.
    table.Save_Settings(settings, -7);
    const char* keys[] = {"S_Start", "S_End", "S_ON", "S_OFF", "S_Logo", "S_Days"};
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(store.value(QLatin1String(keys[k])), stored[k]) << keys[k];
    EXPECT_EQ(store.value(QStringLiteral("gsync_adjust")), QStringLiteral("-7"));
    EXPECT_EQ(store.writeCount, 7);
}

TEST(ScheduleTable, SavedDayMaskFollowsTheWorkingDayFlags) {
    ScheduleTable table;
    table.Load(defaultColumns());
    table[3].Days[1] = true;
    table[3].Days[5] = true;
    table[3].Days[7] = true; // not a day of the week: never stored
    // Days[1] and Days[5] give 2 + 32 = 34 in entry 3's field of the day-mask column. Days[7] adds
    // nothing to the mask.
    EXPECT_EQ(table.columns()[5], column({"0", "0", "0", "34"}));
}

TEST(ScheduleTable, MalformedColumnsLoadWhatTheyCan) {
    ScheduleTable::Columns columns = defaultColumns();
    // Times use the leading number, rounded half to even; an unreadable time reads as 0.
    columns[0] = QStringLiteral("12.5,13.5,7x,abc,,-1,  42 ,") + QString(40, QLatin1Char(' '));
    // Fewer than 20 commas: the entries behind keep the value the load starts from (-1).
    columns[1] = QStringLiteral("100,200,") + QString(40, QLatin1Char(' '));
    // Logo and day mask must be whole numbers; anything else leaves the entry as the load starts it.
    columns[4] = column({"3", "x", "", "2.5", " 4 "});
    columns[5] = column({"x", "65", "1e1"});
    // A final field without its comma still counts.
    columns[2] = QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
    // More than 20 fields: the rest is ignored.
    columns[3] = column({}) + QStringLiteral("99,99,");

    ScheduleTable table;
    table.Load(columns);
    // Column 0 traced: 12.5 rounds to the even 12 and 13.5 to 14, 7x keeps its leading 7, and abc
    // and the empty field read 0. The field -1 stays -1, and the blanks around 42 are skipped.
    // Entry 8 onward get no field and keep the starting -1.
    const std::int32_t starts[] = {12, 14, 7, 0, 0, -1, 42};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(table[i].Start, starts[i]) << "entry " << i;
    EXPECT_EQ(table[7].Start, 0) << "the blanks after the last comma are one more field";
    EXPECT_EQ(table[8].Start, -1);

    EXPECT_EQ(table[0].End, 100);
    EXPECT_EQ(table[1].End, 200);
    EXPECT_EQ(table[2].End, 0) << "the blanks after the last comma are one more field";
    EXPECT_EQ(table[3].End, -1);
    EXPECT_EQ(table[19].End, -1);

    // Logo fields: 3 reads as 3, and " 4 " reads as 4 despite its blanks. x, the empty field and
    // 2.5 leave the starting -1.
    const std::int32_t logos[] = {3, -1, -1, 2, 4};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table[i].Logo, logos[i]) << "entry " << i;
    // From the day-mask column, x gives mask 0, 65 reads as 65, and 1e1 is expected to give 10.
    EXPECT_EQ(table[0].dayMask(), 0);
    EXPECT_EQ(table[1].dayMask(), 65);
    EXPECT_EQ(table[2].dayMask(), 10);

    // Column 2's twentieth field, 20, has no comma after it and still reaches entry 19. Column 3's
    // two extra 99 fields are dropped, so entry 19's repeat stays 0.
    EXPECT_EQ(table[19].TOn, 20);
    EXPECT_EQ(table[19].Repeat, 0);
}

TEST(ScheduleTable, FormatScheduleTime) {
    // A value v is shown as v × 15 seconds in hours:minutes:seconds, followed by one blank, with
    // hours not capped at 24. For example, 5759 × 15 = 86385 s is 23:59:45, and 1000000 × 15 =
    // 15000000 s is 4166:40:00. The negative values -1 and -240 print Off, padded to eight
    // characters.
    const std::pair<std::int32_t, const char*> cases[] = {
        {-1, "Off     "},    {-240, "Off     "}, {0, "0:00:00 "},          {1, "0:00:15 "},
        {4, "0:01:00 "},     {240, "1:00:00 "},  {5759, "23:59:45 "},      {5760, "24:00:00 "},
        {5761, "24:00:15 "}, {480, "2:00:00 "},  {1000000, "4166:40:00 "},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatScheduleTime(value), QLatin1String(text)) << value;
}

TEST(ScheduleTable, EligibilityWindowAndOnPhase) {
    ScheduleEntry e;
    e.Start = 240; // 1:00:00
    e.End = 480;   // 2:00:00
    e.TOn = 4;     // one minute on
    e.Repeat = 8;  // out of every two
    e.Logo = 3;
    e.Days[2] = true; // Tuesday
    EXPECT_TRUE(e.eligibleOn(2));
    EXPECT_FALSE(e.eligibleOn(1));

    // The window runs from 3600 s up to but not including 7200 s. With a 120 s cycle, onAt is true
    // while (t − 3600) mod 120 < 60, so 3660 gives 60 (off) and 3720 gives 0 (on again). The extra
    // argument 1 lengthens the on-phase by one 15-second step, so 3674 (74 s into the cycle) is on
    // and 3675 is not.
    const std::tuple<std::int64_t, bool, bool, bool> times[] = {
        // seconds, in window, on (scheduler), on (one step longer)
        {3599, false, false, false}, {3600, true, true, true},   {3659, true, true, true},
        {3660, true, false, true},   {3674, true, false, true},  {3675, true, false, false},
        {3720, true, true, true},    {7199, true, false, false}, {7200, false, false, false},
    };
    for (const auto& [t, window, on, onLonger] : times) {
        EXPECT_EQ(e.inWindow(t), window) << t;
        EXPECT_EQ(e.onAt(t), on) << t;
        EXPECT_EQ(e.onAt(t, 1), onLonger) << t;
    }

    ScheduleEntry empty = e;
    empty.End = e.Start; // an End at or before Start leaves no window at all
    // Stepping through a whole day in 15-second steps reaches every step boundary at which the
    // entry could switch.
    for (std::int64_t t = 0; t < 86400; t += 15)
        ASSERT_FALSE(empty.inWindow(t) || empty.onAt(t, 1)) << t;

    // Each disabling field on its own; a Logo below 1 names no slot.
    const std::function<void(ScheduleEntry&)> disable[] = {
        [](ScheduleEntry& x) { x.Start = -1; }, [](ScheduleEntry& x) { x.Logo = 0; },
        [](ScheduleEntry& x) { x.Logo = -1; },  [](ScheduleEntry& x) { x.TOn = 0; },
        [](ScheduleEntry& x) { x.Repeat = 0; },
    };
    // Each lambda changes a fresh copy of the Tuesday entry that passes, so each case tests one
    // field on its own.
    for (const auto& change : disable) {
        ScheduleEntry off = e;
        change(off);
        EXPECT_FALSE(off.eligibleOn(2));
    }
}

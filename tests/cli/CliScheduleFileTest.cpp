/*
 * Checks schedule-export, schedule-import and send-schedule. Tables are built from quietTable and
 * stored either in a settings file, column by column with storeTable, or in a JSON file with
 * ScheduleToJson and writeFile. Commands that only touch files run without --port. Comparisons go
 * through scheduleKeys, so only the schedule's columns and the trim are compared and other stored
 * values are ignored. Refused imports must leave the settings file exactly as it was.
 */
#include "cli/CliHarness.h"

#include "core/files/WholeFile.h"
#include "schedule/ScheduleFile.h"
#include "support/ScheduleEntries.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

// storeTable pairs columns()[k] with the k-th key, so the leading keys follow the column order;
// gsync_adjust holds the PC sync trim.
const QStringList kScheduleKeys{QStringLiteral("S_Start"),     QStringLiteral("S_End"),
                                QStringLiteral("S_ON"),        QStringLiteral("S_OFF"),
                                QStringLiteral("S_Logo"),      QStringLiteral("S_Days"),
                                QStringLiteral("gsync_adjust")};

// value() gives an empty string for a missing key, so a key that is absent and one that is empty
// compare equal.
StoredValues scheduleKeys(const StoredValues& all) {
    StoredValues picked;
    for (const QString& key : kScheduleKeys)
        picked.insert(key, all.value(key));
    return picked;
}

/// A table without conflicts: every field somewhere at the edge of its range.
ScheduleTable quietTable() {
    ScheduleTable table;
    // Every entry is reset first; only entries 1, 2, 3 and 20 (indices 0, 1, 2 and 19) are then
    // filled in.
    for (ScheduleEntry& e : table.entries())
        e = entry(-1, 0, 0, 0, 0, 0);
    // The day masks used here are a single bit, a single bit, a run of four bits and 64
    // (0b1000000).
    table[0] = entry(0, 5760, 480, 480, 1, 0b0000001);
    table[1] = entry(5759, -1, 0, 0, 4, 0b0000010);
    table[2] = entry(240, 2880, 4, 20, 2, 0b0111100);
    table[19] = entry(-1, 8, 1, 1, 0, 64);
    return table;
}

void storeTable(CliBench& bench, const ScheduleTable& table, const QString& trim) {
    const ScheduleTable::Columns columns = table.columns();
    for (std::size_t k = 0; k < columns.size(); ++k)
        bench.store(kScheduleKeys[qsizetype(k)], columns[k]);
    bench.store(QStringLiteral("gsync_adjust"), trim);
    // The model is stored as 5 so that slot 4 is accepted as a logo.
    bench.store(QStringLiteral("QX_Model"), QStringLiteral("5"));
}

QString writeFile(const CliBench& bench, const QString& name, const QByteArray& text) {
    const QString path = bench.scratch(name);
    QString error;
    // A failed write is reported, but the test still goes on with the path.
    EXPECT_TRUE(WriteWholeFile(path, text, error)) << error.toStdString();
    return path;
}

} // namespace

TEST(CliScheduleFile, ExportThenImportCarriesTheStoredScheduleToAnotherUnitByteForByte) {
    CliBench studio;
    // A non-zero trim of -4 is stored, so the export has to carry the trim as well as the entries.
    storeTable(studio, quietTable(), QStringLiteral("-4"));
    const QString file = studio.scratch(QStringLiteral("week.json"));
    const ToolRun exported = studio.run({"schedule-export", "-o", file}, false);
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();

    CliBench other;
    // The second unit starts from the window's defaults, as after its first run.
    other.startWindowOnce();
    other.store(QStringLiteral("QX_Model"), QStringLiteral("5"));
    const ToolRun imported = other.run({"schedule-import", file}, false);
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    // The entries are numbered from 1, so table indices 0, 1, 2 and 19 are reported as entries 1,
    // 2, 3 and 20.
    EXPECT_TRUE(
        imported.out.contains(QLatin1String("The file changes entries 1, 2, 3 and 20 and the PC sync trim")))
        << imported.out.toStdString();
    EXPECT_EQ(scheduleKeys(other.stored()), scheduleKeys(studio.stored()));

    const StoredValues before = other.stored();
    // Importing the same file again reports that nothing differs and leaves every stored value as
    // it was.
    const ToolRun again = other.run({"schedule-import", file}, false);
    EXPECT_EQ(again.code, 0);
    EXPECT_TRUE(again.out.contains(QLatin1String("holds the schedule as it is now")))
        << again.out.toStdString();
    EXPECT_EQ(other.stored(), before);
}

TEST(CliScheduleFile, AFaultyFileIsRefusedWithItsLineAndNothingIsStored) {
    CliBench bench;
    storeTable(bench, quietTable(), QStringLiteral("0"));
    QByteArray text = ScheduleToJson(quietTable(), 0);
    // Slot 4 exists on the HD model only.
    const QString fourSlots = writeFile(bench, QStringLiteral("four.json"), text);
    text.replace(R"("end": "12:00:00")", R"("end": "12:00:10")");
    const QString ragged = writeFile(bench, QStringLiteral("ragged.json"), text);
    // Keeping only the first half of the text cuts the JSON short, so it cannot be parsed.
    const QString broken = writeFile(bench, QStringLiteral("broken.json"), text.left(text.size() / 2));
    const StoredValues before = bench.stored();

    struct Case {
        QStringList arguments;
        const char* message;
    };
    // With --model 3, the unchanged file is refused because entry 2 uses logo slot 4.
    const Case cases[] = {
        {{"schedule-import", ragged}, "line 8: entry 3: end takes HH:MM:SS"},
        {{"schedule-import", broken}, "not readable as JSON"},
        {{"--model", "3", "schedule-import", fourSlots}, "line 7: entry 2: logo takes a slot from 1 to 3"},
        {{"schedule-import", bench.scratch(QStringLiteral("none.json"))}, "no such file"},
    };
    for (const Case& c : cases) {
        const ToolRun run = bench.run(c.arguments, false);
        // Each refusal exits with code 2 and states that nothing was changed; the check after the
        // loop confirms it.
        EXPECT_EQ(run.code, 2) << c.message;
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String("Nothing was changed."))) << run.err.toStdString();
    }
    EXPECT_EQ(bench.stored(), before);
}

TEST(CliScheduleFile, ConflictsAreShownFirstAndStoredOnlyWhenAccepted) {
    CliBench bench;
    storeTable(bench, quietTable(), QStringLiteral("0"));
    ScheduleTable overlapping = quietTable();
    // Entry 6 runs on Tuesdays over the same time as entry 3, which makes a conflict.
    overlapping[5] = entry(242, 300, 4, 8, 3, 0b0000100); // Tuesdays, on while entry 3 is
    const QString file = writeFile(bench, QStringLiteral("clash.json"), ScheduleToJson(overlapping, 0));
    const StoredValues before = bench.stored();

    const ToolRun refused = bench.run({"schedule-import", file}, false);
    // Without --accept-conflicts the import exits with code 1, lists the clash on stdout and names
    // the option on stderr.
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.out.contains(QLatin1String("Tuesday 01:00:30 to 01:01:15: entries 3 and 6")))
        << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains(QLatin1String("--accept-conflicts"))) << refused.err.toStdString();
    // A dry run exits with code 0 even with the conflicts accepted, and stores nothing.
    const ToolRun dry = bench.run({"schedule-import", file, "--dry-run", "--accept-conflicts"}, false);
    EXPECT_EQ(dry.code, 0) << dry.err.toStdString();
    EXPECT_EQ(bench.stored(), before);

    // With Locked set to True, the import is refused even when the conflicts are accepted.
    bench.store(QStringLiteral("Locked"), QStringLiteral("True"));
    const ToolRun locked = bench.run({"schedule-import", file, "--accept-conflicts"}, false);
    EXPECT_EQ(locked.code, 1);
    EXPECT_TRUE(locked.err.contains(QLatin1String("locked"))) << locked.err.toStdString();
    bench.store(QStringLiteral("Locked"), QStringLiteral("False"));

    const ToolRun accepted = bench.run({"schedule-import", file, "--accept-conflicts"}, false);
    EXPECT_EQ(accepted.code, 0) << accepted.err.toStdString();
    // Once unlocked and accepted, the stored start column matches the overlapping table's.
    EXPECT_EQ(bench.stored().value(QStringLiteral("S_Start")), overlapping.columns()[0]);
}

TEST_F(ToolAgainstDevice, SendScheduleTakesAFileAndLeavesTheStoredScheduleAlone) {
    ScheduleTable table = quietTable();
    table[3] = entry(100, 200, 2, 4, 3, 127);
    const QString file = writeFile(bench, QStringLiteral("fleet.json"), ScheduleToJson(table, 0));
    const StoredValues before = bench.stored();

    const ToolRun run = bench.run({"send-schedule", file});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const auto& timing = bench.generator.state().timing;
    // Every entry of the emulator's timing table must hold the file's values, including the day
    // mask.
    for (int i = 0; i < ScheduleTable::kEntries; ++i) {
        const ScheduleEntry& e = table[i];
        const emu::TimingEntry want{e.Start, e.End, e.TOn, e.Repeat, e.Logo, e.dayMask()};
        EXPECT_EQ(timing[std::size_t(i)], want) << "entry " << i + 1;
    }
    // Sending a file changes only the device; the stored schedule keys stay as they were.
    EXPECT_EQ(scheduleKeys(bench.stored()), scheduleKeys(before));

    bench.device.clearReceived();
    // A file that does not exist is refused with code 2, before any bytes are sent.
    const ToolRun bad = bench.run({"send-schedule", bench.scratch(QStringLiteral("none.json"))});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bench.device.received().isEmpty()) << "nothing goes out for a file that cannot be read";
}

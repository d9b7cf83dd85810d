/*
 * Tests the JSON schedule file and the import built on it. variedTable puts fields at the edges of
 * their ranges; the tests export it with ScheduleToJson, read it back with ScheduleFromJson for a
 * four-slot model, and compare the columns. They also push the read content through ApplyImport
 * into one store and compare it, key by key, with what Save_Settings writes into another. Faulty
 * texts are made by replacing one piece of a good export, and lineOf finds the line the reader is
 * expected to name. ReviewImport and ApplyImport are checked for changed entries, conflicts, the
 * kept Taken flag and the kept trim.
 */
#include "schedule/ScheduleFile.h"
#include "schedule/ScheduleImport.h"

#include "core/settings/MemorySettingsStore.h"
#include "support/ScheduleEntries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hdv;
using test::entry;

namespace {

// Logo slot count given to the reader, so a logo above 4 is refused, as the "a slot the model
// lacks" case expects.
constexpr int kHdSlots = 4;

/// Every field at the edges of its range somewhere, with days of every kind; the rest off as a first start
/// leaves them.
ScheduleTable variedTable() {
    ScheduleTable table;
    for (ScheduleEntry& e : table.entries())
        e = entry(-1, 0, 0, 0, 0, 0);
    // Times count 15-second steps: 480 steps is 00:02:00:00, the top timeOn allows, and End 5760
    // steps is 24:00:00. Mask 127 sets all seven day bits.
    table[0] = entry(0, 5760, 480, 480, 1, 127);
    // 5759 steps is 23:59:45, the last start the reader accepts; End -1 is written as "off". Logo
    // 4 is the top slot for kHdSlots, and the mask's bits 0 and 6 export as Sunday and Saturday.
    table[1] = entry(5759, -1, 0, 0, 4, 0b1000001);
    // This is entry 3, the line the readability check looks for: 240 steps give 01:00:00, 2880
    // give 12:00:00, 4 give 00:01:00 and 20 give 00:05:00, and mask bits 1 to 5 give Monday to
    // Friday.
    table[2] = entry(240, 2880, 4, 20, 2, 0b0111110);
    // An off start that still carries values, which must come back unchanged.
    table[5] = entry(-1, 8, 1, 1, 0, 1);
    table[6] = entry(-1, -1, -1, -1, 0, 0); // what a stored list shorter than the table leaves
    // Index 19 exports as entry 20, the entry the misspelt-field and duplicate-entry cases edit;
    // mask 64 is Saturday alone.
    table[19] = entry(4000, 4001, 2, 3, 3, 64);
    return table;
}

/// The text with one line's piece replaced, the piece looked up on that line so the test shows where
/// the fault sits.
QByteArray withReplaced(QByteArray text, const char* from, const char* to) {
    const qsizetype at = text.indexOf(from);
    // Fails the test, naming the piece, when the export no longer contains it; the case would then
    // test nothing.
    EXPECT_GE(at, 0) << from;
    return text.replace(at, qsizetype(qstrlen(from)), to);
}

// 1-based line of the first occurrence: the newlines before it plus one, so a piece on the third
// line has two newlines before it and gives 3.
int lineOf(const QByteArray& text, const char* piece) {
    return int(text.left(text.indexOf(piece)).count('\n')) + 1;
}

} // namespace

TEST(ScheduleFile, ExportThenImportGivesBackEveryStoredKeyByteForByte) {
    const ScheduleTable table = variedTable();
    // A trim of -7, inside the -30 to 30 range, so it is written to the file and read back.
    const QByteArray text = ScheduleToJson(table, -7);
    const ScheduleFileRead read = ScheduleFromJson(text, kHdSlots);
    ASSERT_TRUE(read.content) << read.problem.text().toStdString();
    EXPECT_EQ(read.content->table.columns(), table.columns());
    EXPECT_EQ(read.content->syncAdjust, -7);

    // The same through the store, as SAVE writes it.
    MemorySettingsStore before, after;
    Settings beforeSettings(before), afterSettings(after);
    table.Save_Settings(beforeSettings, -7);
    ScheduleTable imported;
    std::int32_t trim = 0;
    // Starting from an empty table and a trim of 0, this must leave the same stored strings that
    // Save_Settings wrote for the original table.
    ApplyImport(*read.content, imported, trim, afterSettings);
    for (const char* key : {"S_Start", "S_End", "S_ON", "S_OFF", "S_Logo", "S_Days", "gsync_adjust"})
        EXPECT_EQ(after.value(QLatin1String(key)), before.value(QLatin1String(key))) << key;

    // Readable: one entry a line, times as clock readings, days by name.
    EXPECT_TRUE(
        text.contains(R"({"entry": 3, "start": "01:00:00", "timeOn": "00:01:00", "repeat": "00:05:00", )"
                      R"("end": "12:00:00", "days": ["Monday", "Tuesday", "Wednesday", "Thursday", )"
                      R"("Friday"], "logo": 2})"))
        << text.toStdString();
}

TEST(ScheduleFile, AHandWrittenFileMayLeaveEntriesOutAndTheTrimToo) {
    const QByteArray text = R"({
  "format": "hdvistrel-schedule", "version": 1,
  "entries": [
    {"entry": 7, "start": "6:00:00", "timeOn": "00:00:15", "repeat": "00:01:00", "end": "off",
     "days": ["saturday", "Sunday"], "logo": "off"}
  ]
})";
    const ScheduleFileRead read = ScheduleFromJson(text, kHdSlots);
    ASSERT_TRUE(read.content) << read.problem.text().toStdString();
    // With no syncTrimSeconds in the text, syncAdjust comes back empty rather than as 0.
    EXPECT_FALSE(read.content->syncAdjust) << "the current trim stays";
    // "entry": 7 lands at index 6. 6:00:00 is 1440 steps, 00:00:15 is 1 step and 00:01:00 is 4
    // steps; "off" gives End -1 and Logo 0. The single-digit hour and the lowercase "saturday" are
    // both accepted.
    const ScheduleEntry& seven = read.content->table[6];
    EXPECT_EQ((std::array{seven.Start, seven.TOn, seven.Repeat, seven.End, seven.Logo}),
              (std::array{1440, 1, 4, -1, 0}));
    EXPECT_EQ(seven.dayMask(), 0b1000001);
    // Entries the file leaves out come back off, with the same values a first start leaves.
    const ScheduleEntry& other = read.content->table[0];
    EXPECT_EQ((std::array{other.Start, other.End, other.TOn, other.Repeat, other.Logo, other.dayMask()}),
              (std::array{-1, 0, 0, 0, 0, 0}));
}

TEST(ScheduleFile, AFaultyFileIsRefusedWithItsLineAndReason) {
    const QByteArray good = ScheduleToJson(variedTable(), 0);
    struct Case {
        const char* name;
        QByteArray text;
        int line;
        const char* reason;
    };
    // The export writes one entry per line, so each fault is expected on the line of the entry it
    // sits in. Reasons are matched as substrings. In "broken JSON", dropping the comma after entry
    // 3 makes the parser fail where entry 4 begins. In "an entry twice", the duplicate is reported
    // on the later line. In "a day twice", lowercase "sunday" matches Sunday, so it counts as a
    // repeat and not as an unknown day.
    const Case cases[] = {
        {"start past the day", withReplaced(good, R"("start": "01:00:00")", R"("start": "24:00:00")"),
         lineOf(good, R"("entry": 3,)"), "entry 3: start takes HH:MM:SS from 00:00:00 to 23:59:45"},
        {"on time past two hours", withReplaced(good, R"("timeOn": "00:01:00")", R"("timeOn": "02:00:15")"),
         lineOf(good, R"("entry": 3,)"), "timeOn takes HH:MM:SS from 00:00:00 to 02:00:00"},
        {"not a 15-second step", withReplaced(good, R"("repeat": "00:05:00")", R"("repeat": "00:05:07")"),
         lineOf(good, R"("entry": 3,)"), "not \"00:05:07\""},
        {"on time not a time", withReplaced(good, R"("timeOn": "00:01:00")", R"("timeOn": "never")"),
         lineOf(good, R"("entry": 3,)"), "timeOn takes"},
        {"a slot the model lacks", withReplaced(good, R"("logo": 4})", R"("logo": 5})"),
         lineOf(good, R"("entry": 2,)"), "entry 2: logo takes a slot from 1 to 4"},
        {"no such day", withReplaced(good, R"(["Sunday", "Saturday"])", R"(["Sunday", "Satday"])"),
         lineOf(good, R"("entry": 2,)"), "\"Satday\" is not a day"},
        {"a day twice", withReplaced(good, R"(["Sunday", "Saturday"])", R"(["Sunday", "sunday"])"),
         lineOf(good, R"("entry": 2,)"), "Sunday is listed twice"},
        {"a misspelt field", withReplaced(good, R"({"entry": 20, "start")", R"({"entry": 20, "strat")"),
         lineOf(good, R"("entry": 20,)"), "unknown field \"strat\""},
        {"an entry twice", withReplaced(good, R"("entry": 20,)", R"("entry": 19,)"),
         lineOf(good, R"("entry": 20,)"), "entry 19 is given twice"},
        {"trim out of range", withReplaced(good, R"("syncTrimSeconds": 0)", R"("syncTrimSeconds": 31)"),
         lineOf(good, "syncTrimSeconds"), "from -30 to 30, not 31"},
        {"not a schedule", withReplaced(good, "hdvistrel-schedule", "something-else"), lineOf(good, "format"),
         "this is not a schedule file"},
        {"broken JSON", withReplaced(good, R"("logo": 2},)", R"("logo": 2})"), lineOf(good, R"("entry": 4,)"),
         "not readable as JSON"},
    };
    for (const Case& c : cases) {
        const ScheduleFileRead read = ScheduleFromJson(c.text, kHdSlots);
        EXPECT_FALSE(read.content) << c.name;
        EXPECT_EQ(read.problem.line, c.line) << c.name << ": " << read.problem.text().toStdString();
        EXPECT_TRUE(read.problem.reason.contains(QLatin1String(c.reason)))
            << c.name << ": " << read.problem.reason.toStdString();
    }
}

TEST(ScheduleFile, TheLineNamedIsTheFieldsOwnInAFileLaidOutOtherwise) {
    // The same schedule as a JSON tool would lay it out: every field on a line of its own.
    QJsonObject top = QJsonDocument::fromJson(ScheduleToJson(variedTable(), 0)).object();
    QJsonArray entries = top.value(QLatin1String("entries")).toArray();
    // Index 2 is entry 3; an end of 25:00:00 is past the 24:00:00 a day allows.
    QJsonObject third = entries[2].toObject();
    third.insert(QStringLiteral("end"), QStringLiteral("25:00:00"));
    entries[2] = third;
    top.insert(QStringLiteral("entries"), entries);
    // Indented output puts each field on its own line, so the reported line must be the field's
    // line, not the line where the entry starts.
    const QByteArray text = QJsonDocument(top).toJson(QJsonDocument::Indented);

    const ScheduleFileRead read = ScheduleFromJson(text, kHdSlots);
    ASSERT_FALSE(read.content);
    EXPECT_EQ(read.problem.line, lineOf(text, R"("end": "25:00:00")")) << read.problem.text().toStdString();
}

TEST(ScheduleFile, OnlyARegularFileOfModestSizeIsRead) {
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.json"));
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over kScheduleFileLimit; spaces alone, so only the size can be the reason for
    // refusal.
    file.write(QByteArray(kScheduleFileLimit + 1, ' '));
    file.close();
    const ScheduleFileRead tooLarge = ReadScheduleFile(big, kHdSlots);
    EXPECT_FALSE(tooLarge.content);
    EXPECT_TRUE(tooLarge.problem.text().contains(QLatin1String("larger than")))
        << tooLarge.problem.text().toStdString();

    // A directory path must be refused as not a regular file.
    const ScheduleFileRead folder = ReadScheduleFile(dir.path(), kHdSlots);
    EXPECT_FALSE(folder.content);
    EXPECT_TRUE(folder.problem.text().contains(QLatin1String("not a regular file")));
}

TEST(ScheduleImport, TheReviewNamesWhatChangesAndEveryConflictBeforeAnythingChanges) {
    ScheduleTable current;
    for (ScheduleEntry& e : current.entries())
        e = entry(-1, 0, 0, 0, 0, 0);
    // Entry 1 runs Monday from 01:00:00 (240 steps) to 02:00:00 (480), showing for 4 steps every
    // 8.
    current[0] = entry(240, 480, 4, 8, 1, 0b10); // Monday, 1:00 to 2:00

    ScheduleFileContent incoming;
    incoming.table = current;
    // Entry 3 starts at 244 steps, 01:01:00, inside entry 1's run on the same Monday, so the
    // review must report a conflict.
    incoming.table[2] = entry(244, 300, 4, 8, 2, 0b10); // on while entry 1 is on, from 1:01
    incoming.syncAdjust = 3;

    const ScheduleImportReview review = ReviewImport(current, 0, incoming);
    // changedEntries holds zero-based indexes: 2 here is the "entry 3" of the text.
    EXPECT_EQ(review.changedEntries, QList<int>{2});
    EXPECT_TRUE(review.trimChanges);
    ASSERT_FALSE(review.conflicts.empty());
    const QString text = review.text();
    EXPECT_TRUE(text.contains(QLatin1String("The file changes entry 3 and the PC sync trim (0 s to 3 s)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Monday 01:01:00 to 01:01:15: entries 1 and 3")))
        << text.toStdString();

    ScheduleFileContent same;
    same.table = current;
    // The same table with no trim given changes nothing, since an absent trim keeps the current
    // one.
    EXPECT_FALSE(ReviewImport(current, 0, same).changesAnything());
}

TEST(ScheduleImport, WhatTheSchedulerHasTakenStaysRecorded) {
    ScheduleTable table = variedTable();
    table[0].Taken = true;
    ScheduleFileContent incoming;
    incoming.table = variedTable();
    incoming.table[0].Start = 4;
    MemorySettingsStore store;
    Settings settings(store);
    std::int32_t trim = 9;
    // Taken is set only on the current table, so a kept flag shows that the import did not copy it
    // from the file.
    ApplyImport(incoming, table, trim, settings);
    EXPECT_TRUE(table[0].Taken) << "the next pass takes it off if it no longer runs";
    EXPECT_EQ(table[0].Start, 4);
    EXPECT_EQ(trim, 9) << "a file without a trim keeps the current one";
    // The kept trim is still written to the store, as its decimal text.
    EXPECT_EQ(store.value(QStringLiteral("gsync_adjust")), QStringLiteral("9"));
}

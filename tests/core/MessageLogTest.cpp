/*
 * Tests MessageLog. Entries keep their kind and their order, and the listener is called on every
 * add and on clear. The text export writes one tab-separated line per entry. The oldest entries
 * are dropped once kCapacity is exceeded. Consecutive identical messages fold into one entry that
 * carries a count and its first and last times.
 */
#include "core/messages/MessageLog.h"

#include <gtest/gtest.h>

using namespace hdv;

TEST(MessageLogTest, KeepsEveryMessageWithItsKindAndTellsItsListener) {
    MessageLog log;
    int changes = 0;
    // The listener only counts calls, so four adds plus one clear give the 5 checked at the end.
    log.setListener([&] { ++changes; });
    const QDateTime t(QDate(2026, 12, 4), QTime(14, 30, 7));
    const struct {
        const char* title;
        const char* text;
        MessageKind kind;
    } cases[] = {
        {"Task Done", "Image 1 is now erased.", MessageKind::TaskDone},
        {"Task incomplete", "A file transfer error has occured.", MessageKind::Error},
        {"PicToQX", "Download aborted by user.", MessageKind::Note},
        {"Communication Error!", "No Valid COM Port Selected", MessageKind::Error},
    };
    for (const auto& c : cases)
        log.add(t, QString::fromLatin1(c.title), QString::fromLatin1(c.text), c.kind);
    ASSERT_EQ(log.entries().size(), 4);
    for (qsizetype i = 0; i < 4; ++i)
        EXPECT_EQ(log.entries()[i].kind, cases[i].kind) << cases[i].title;
    // latest() points at the entry added last, and it becomes null once the log is cleared.
    EXPECT_EQ(log.latest()->title, QStringLiteral("Communication Error!"));
    EXPECT_EQ(changes, 4);
    log.clear();
    EXPECT_EQ(log.latest(), nullptr);
    EXPECT_EQ(changes, 5);
}

TEST(MessageLogTest, TextIsOneLinePerMessageAndTheOldestGiveWayBeyondTheCapacity) {
    MessageLog log;
    const QDateTime t(QDate(2026, 12, 4), QTime(9, 5, 0));
    // The CRLF inside the text becomes " / " in the exported line, so each entry stays on a single
    // line.
    log.add(t, QStringLiteral("PicToQX"), QStringLiteral("Download timed out.\r\nErase and try again."),
            MessageKind::Error);
    EXPECT_EQ(
        MessageLog::AsText(log.entries()),
        QStringLiteral("2026-12-04 09:05:00\terror\tPicToQX\tDownload timed out. / Erase and try again.\n"));
    // Adding kCapacity more entries to the one already there pushes that first entry out, so the
    // oldest one kept has the text "0".
    for (qsizetype i = 0; i < MessageLog::kCapacity; ++i)
        log.add(t, QStringLiteral("n"), QString::number(i), MessageKind::Error);
    EXPECT_EQ(log.entries().size(), MessageLog::kCapacity);
    EXPECT_EQ(log.entries().first().text, QStringLiteral("0"));
}

TEST(MessageLogTest, IdenticalMessagesInARowFoldIntoOneEntryWithTheirCountAndTimes) {
    MessageLog log;
    const QDateTime t(QDate(2026, 12, 4), QTime(14, 2, 10));
    // Thirty-seven adds ten seconds apart, starting at 14:02:10, end at 14:08:10 (36 × 10 s = 6
    // minutes), which is the range repeats() reports.
    for (int i = 0; i < 37; ++i)
        log.add(t.addSecs(i * 10), QStringLiteral("Communication Error!"), QStringLiteral("Port closed"),
                MessageKind::Error);
    ASSERT_EQ(log.entries().size(), 1);
    const LoggedMessage& folded = log.entries().first();
    EXPECT_EQ(folded.count, 37);
    EXPECT_EQ(folded.repeats(), QStringLiteral("\u00d7 37, 14:02:10 to 14:08:10"));
    EXPECT_TRUE(MessageLog::AsText(log.entries())
                    .endsWith(QStringLiteral("Port closed (\u00d7 37, 14:02:10 to 14:08:10)\n")));
    // Another message ends the run; the same text from another source is another action.
    log.add(t, QStringLiteral("TAKE ON"), QStringLiteral("sent"), MessageKind::Action,
            ActionSource::Operator);
    log.add(t, QStringLiteral("TAKE ON"), QStringLiteral("sent"), MessageKind::Action,
            ActionSource::Scheduler);
    log.add(t, QStringLiteral("Communication Error!"), QStringLiteral("Port closed"), MessageKind::Error);
    ASSERT_EQ(log.entries().size(), 4);
    EXPECT_EQ(log.entries()[1].kindText(), QStringLiteral("action (operator)"));
    EXPECT_EQ(log.entries()[2].kindText(), QStringLiteral("action (scheduler)"));
    EXPECT_EQ(log.entries()[3].count, 1);
    // Here startedCount matches the four entries, not the 40 adds, because the folded run counts
    // once.
    EXPECT_EQ(log.startedCount(), 4u);
}

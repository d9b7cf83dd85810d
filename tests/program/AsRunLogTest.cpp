/*
 * Tests the as-run traffic log in two ways: through the started program with a fake serial port,
 * and by driving an AsRunLog directly against a temporary folder and a virtual clock set half a
 * second before midnight. The program tests check three things: sent and received bytes reach the
 * day's file with a timestamp, port name and direction; the AsRunLog setting switches the log off;
 * and AsRunDays sets the kept days. The direct tests cover pixel-line summaries, one file per day
 * with pruning, a single warning for an unwritable folder, writing on close, and limits on line
 * length, file size and held bytes. Records are handed to a writer, so each file read follows
 * waitUntilWritten.
 */
#include "link/AsRunLog.h"
#include "core/time/VirtualTime.h"
#include "support/ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;

namespace {

// Returns the file's lines decoded as UTF-8, with empty ones dropped so the trailing newline adds
// no line; a file that cannot be opened gives an empty list.
QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Plain files only, sorted by name, so zero-padded date names come out in date order for
// comparison with the expected lists.
QStringList logFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

/// The window's composition with the log in a folder of the test's own.
class AsRunProgram : public ::testing::Test, protected ProgramFixture {
protected:
    void startWithLink() {
        ASSERT_TRUE(dir.isValid());
        // Port 1 is the only present port, it is named /dev/ttyTEST1, and it is stored as the
        // chosen port, so the program opens it at start.
        options.asRunFolder = dir.path();
        options.portName = [](int number) { return QStringLiteral("/dev/ttyTEST%1").arg(number); };
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        start();
        ticks(100); // the link is ready
    }
    QStringList todaysLines() {
        // Waits for the log's writer so that everything recorded so far is on disk before the
        // day's file is read.
        vistrel().asRunLog()->waitUntilWritten();
        return fileLines(QDir(dir.path()).filePath(QStringLiteral("2026-01-05.log")));
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(AsRunProgram, EveryByteBothWaysWithTimePortAndDirection) {
    startWithLink();
    ASSERT_NE(vistrel().asRunLog(), nullptr);
    // Ten bytes including a NUL, 0xFF and a backslash; the explicit length keeps the NUL and what
    // follows it.
    vistrel().SendCom(QByteArray("AFR\x00\xff\\    ", 10));
    port.feed("(C) banner 1\r\n");
    ticks(30); // the flush timer hands the lines over on its own
    const QStringList lines = todaysLines();
    // Non-printing bytes are written as \xHH in uppercase hex and a backslash is doubled, so each
    // record stays one line; '>' marks sent bytes and '<' received ones.
    const QString sent = QStringLiteral("/dev/ttyTEST1 > AFR\\x00\\xFF\\\\    ");
    const QString received = QStringLiteral("/dev/ttyTEST1 < (C) banner 1\\x0D\\x0A");
    // Every line starts with the date and the time to the millisecond; the seconds depend on how
    // many ticks have passed.
    const QRegularExpression stamp(QStringLiteral("^2026-01-05 12:00:\\d\\d\\.\\d\\d\\d "));
    qsizetype sentAt = -1, receivedAt = -1;
    // The file may hold other lines from start-up, so both lines are found by their endings while
    // every line's stamp is checked.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(stamp.match(lines[i]).hasMatch()) << lines[i].toStdString();
        if (lines[i].endsWith(sent))
            sentAt = i;
        if (lines[i].endsWith(received))
            receivedAt = i;
    }
    EXPECT_GE(sentAt, 0) << lines.join('\n').toStdString();
    // The reply was fed after the command went out, so its line must come later in the file.
    EXPECT_GT(receivedAt, sentAt) << lines.join('\n').toStdString();
}

TEST_F(AsRunProgram, SwitchedOffWritesNoFile) {
    store.set(QStringLiteral("AsRunLog"), QStringLiteral("False"));
    startWithLink();
    // Switched off, the program makes no log object at all.
    EXPECT_EQ(vistrel().asRunLog(), nullptr);
    vistrel().SendCom("ATT    ");
    port.feed("Logo 1 reply\r");
    ticks(40);
    vistrel().Form_Unload();
    // Checked after the window unloads, so lines still held for writing would have had their
    // chance to appear.
    EXPECT_TRUE(logFiles(dir.path()).isEmpty());
}

TEST_F(AsRunProgram, KeptDaysComeFromTheSettingAndOnlyAValidNumberCounts) {
    // A valid count is used as stored; zero and text fall back to the default, and a count above
    // the maximum is clamped, as in 99999 giving kMaxKeepDays.
    const struct {
        const char* stored;
        int kept;
    } cases[] = {{"7", 7},
                 {"0", AsRunLog::kDefaultKeepDays},
                 {"many", AsRunLog::kDefaultKeepDays},
                 {"99999", AsRunLog::kMaxKeepDays}};
    for (const auto& c : cases) {
        // A fresh fixture per case, so each start reads only its own stored value; all cases share
        // the test's folder.
        ProgramFixture fixture;
        fixture.options.asRunFolder = dir.path();
        fixture.store.set(QStringLiteral("AsRunDays"), QLatin1String(c.stored));
        fixture.start();
        ASSERT_NE(fixture.vistrel().asRunLog(), nullptr);
        EXPECT_EQ(fixture.vistrel().asRunLog()->keepDays(), c.kept) << c.stored;
    }
}

namespace {

class AsRunFile : public ::testing::Test {
protected:
    QString dayFile(const QString& day) const {
        return QDir(dir.path()).filePath(day + QStringLiteral(".log"));
    }
    void touch(const QString& name) {
        QFile file(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\n");
    }
    QTemporaryDir dir;
    // Half a second before midnight, so advancing 1000 ms lands on 00:00:00.500 of 2026-01-06.
    VirtualTime time{QDateTime(QDate(2026, 1, 5), QTime(23, 59, 59, 500))};
    QStringList told;
    // Collects each message the log reports, so the tests can count warnings.
    std::function<void(const QString&)> tell = [this](const QString& text) { told << text; };
};

} // namespace

TEST_F(AsRunFile, PixelLinesAnnouncedAreSummarisedAndNothingElseIs) {
    AsRunLog log(time, dir.path(), 30, tell);
    const QByteArray pixels("\x10\x80\xff\x00\x10\x80", 6);
    log.pixelLineAhead("    BGW", 1, pixels);
    log.record(TrafficDirection::Sent, QStringLiteral("tcp://rack:4001"), pixels);
    // An announcement holds for the next bytes sent only, and only when they are the line.
    log.pixelLineAhead("ALD", 2, pixels);
    // AT1 is not the announced line, so it is logged in full and uses up the announcement; the
    // pixels after it are logged byte by byte.
    log.record(TrafficDirection::Sent, QStringLiteral("tcp://rack:4001"), "AT1");
    log.record(TrafficDirection::Sent, QStringLiteral("tcp://rack:4001"), pixels);
    log.waitUntilWritten();
    const QStringList lines = fileLines(dayFile(QStringLiteral("2026-01-05")));
    // The CRC-16 in its ISO 3309 form as four zero-padded hex digits, upper-cased where compared.
    const QString crc =
        QStringLiteral("%1").arg(qChecksum(pixels, Qt::ChecksumIso3309), 4, 16, QLatin1Char('0'));
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0],
              QStringLiteral("2026-01-05 23:59:59.500 tcp://rack:4001 # pixel line 1 of     BGW, 6 bytes, "
                             "CRC-16 ") +
                  crc.toUpper());
    EXPECT_EQ(lines[1], QStringLiteral("2026-01-05 23:59:59.500 tcp://rack:4001 > AT1"));
    EXPECT_EQ(lines[2],
              QStringLiteral("2026-01-05 23:59:59.500 tcp://rack:4001 > \\x10\\x80\\xFF\\x00\\x10\\x80"));
    // Nothing failed, so nothing was told.
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(AsRunFile, EachDayHasItsFileAndOldDaysGoAtStartAndAtDayChange) {
    // With 3 kept days on the fifth, 2025-12-01 and 2026-01-02 go while 2026-01-03 stays;
    // notes.txt and the name that is not zero-padded are left alone.
    for (const char* name :
         {"2025-12-01.log", "2026-01-02.log", "2026-01-03.log", "notes.txt", "2026-1-1.log"})
        touch(QLatin1String(name));
    AsRunLog log(time, dir.path(), 3, tell);
    log.record(TrafficDirection::Sent, QStringLiteral("/dev/ttyS0"), "ATT    ");
    log.waitUntilWritten();
    EXPECT_EQ(logFiles(dir.path()),
              (QStringList{QStringLiteral("2026-01-03.log"), QStringLiteral("2026-01-05.log"),
                           QStringLiteral("2026-1-1.log"), QStringLiteral("notes.txt")}));

    // The first record of the sixth opens that day's file and prunes again, so 2026-01-03 now
    // falls outside the kept days 4 to 6.
    time.advance(1000); // past midnight
    log.record(TrafficDirection::Received, QStringLiteral("/dev/ttyS0"), "Logo 1\r");
    log.waitUntilWritten();
    EXPECT_EQ(logFiles(dir.path()),
              (QStringList{QStringLiteral("2026-01-05.log"), QStringLiteral("2026-01-06.log"),
                           QStringLiteral("2026-1-1.log"), QStringLiteral("notes.txt")}));
    EXPECT_EQ(fileLines(dayFile(QStringLiteral("2026-01-05"))),
              QStringList{QStringLiteral("2026-01-05 23:59:59.500 /dev/ttyS0 > ATT    ")});
    EXPECT_EQ(fileLines(dayFile(QStringLiteral("2026-01-06"))),
              QStringList{QStringLiteral("2026-01-06 00:00:00.500 /dev/ttyS0 < Logo 1\\x0D")});
}

TEST_F(AsRunFile, AnUnwritableFolderIsToldOnceAndItsLinesWaitUntilItCanBeWritten) {
    // A file where the folder should be: no user, not even root, can make the folder.
    const QString blocker = QDir(dir.path()).filePath(QStringLiteral("blocked"));
    touch(QStringLiteral("blocked"));
    const QString folder = blocker + QStringLiteral("/as-run");
    // Keeps 30 days and writes into a folder below a plain file, which cannot be created.
    AsRunLog log(time, folder, 30, tell);
    log.record(TrafficDirection::Sent, QStringLiteral("/dev/ttyS0"), "AT1");
    log.waitUntilWritten();
    log.record(TrafficDirection::Received, QStringLiteral("/dev/ttyS0"), "OK\r");
    log.waitUntilWritten();
    // Two failed writes give one message, and that message names the folder.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("as-run"))) << told[0].toStdString();

    // With the file gone, the folder can be made; both held lines come out first and in order,
    // with no second message.
    ASSERT_TRUE(QFile::remove(blocker));
    log.record(TrafficDirection::Sent, QStringLiteral("/dev/ttyS0"), "AT0");
    log.waitUntilWritten();
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(fileLines(QDir(folder).filePath(QStringLiteral("2026-01-05.log"))),
              (QStringList{QStringLiteral("2026-01-05 23:59:59.500 /dev/ttyS0 > AT1"),
                           QStringLiteral("2026-01-05 23:59:59.500 /dev/ttyS0 < OK\\x0D"),
                           QStringLiteral("2026-01-05 23:59:59.500 /dev/ttyS0 > AT0")}));
}

TEST_F(AsRunFile, WhatWasRecordedLastIsWrittenWhenTheLogCloses) {
    {
        AsRunLog log(time, dir.path(), 30, tell);
        log.record(TrafficDirection::Sent, QStringLiteral("/dev/ttyS0"), "AT1");
        // flush hands AT1 to the writer; OK is still held when the log is destroyed at the brace,
        // and it must be written then.
        log.flush();
        log.record(TrafficDirection::Received, QStringLiteral("/dev/ttyS0"), "OK\r");
    } // never handed to the writer before closing
    EXPECT_EQ(fileLines(dayFile(QStringLiteral("2026-01-05"))),
              (QStringList{QStringLiteral("2026-01-05 23:59:59.500 /dev/ttyS0 > AT1"),
                           QStringLiteral("2026-01-05 23:59:59.500 /dev/ttyS0 < OK\\x0D")}));
}

namespace {

/// Feeds a line that never pauses, as the port reads it: one record per read.
void Flood(AsRunLog& log, int reads, qsizetype readSize, char byte = 'Z') {
    // One record per read, so each read becomes its own line.
    for (int i = 0; i < reads; ++i)
        log.record(TrafficDirection::Received, QStringLiteral("tcp://rack:4001"), QByteArray(readSize, byte));
}

} // namespace

// A server that sent without pause made one line of 674 MB and a day's file of 1.2 GB. A line now shows
// 4096 characters of bytes and counts the rest; a day's file stops at its limit with one line that says so,
// and the next day has a file of its own.
TEST_F(AsRunFile, ALineAndADaysFileStayWithinTheirLimits) {
    // The last argument caps a day's file at 64 KiB.
    AsRunLog log(time, dir.path(), 30, tell, 64 * 1024);
    // 10000 printable bytes: 4096 are shown and 10000 - 4096 = 5904 are counted.
    log.record(TrafficDirection::Received, QStringLiteral("tcp://rack:4001"), QByteArray(10000, 'Z'));
    log.record(TrafficDirection::Received, QStringLiteral("tcp://rack:4001"), QByteArray(3000, '\x01'));
    log.waitUntilWritten();
    QStringList lines = fileLines(dayFile(QStringLiteral("2026-01-05")));
    ASSERT_EQ(lines.size(), 2);
    const QString prefix = QStringLiteral("2026-01-05 23:59:59.500 tcp://rack:4001 < ");
    EXPECT_EQ(lines[0], prefix + QString(4096, QLatin1Char('Z')) + QStringLiteral(" \u2026 5904 more bytes"));
    // Bytes shown as "\x01" take four characters each: 1024 of them fit.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\\x01 \u2026 1976 more bytes"))) << lines[1].toStdString();
    // 1024 escapes of four characters make exactly 4096, and 3000 - 1024 = 1976 are counted; the
    // exact length shows no escape is cut in half.
    EXPECT_EQ(lines[1].size(), prefix.size() + 4096 + QStringLiteral(" \u2026 1976 more bytes").size());

    // A hundred lines of over 4 KB each go far beyond 64 KiB; the 200-byte allowance covers the
    // closing line that says logging paused.
    Flood(log, 100, 4096);
    log.waitUntilWritten();
    const QFileInfo day(dayFile(QStringLiteral("2026-01-05")));
    EXPECT_LE(day.size(), 64 * 1024 + 200);
    lines = fileLines(day.filePath());
    EXPECT_TRUE(lines.last().contains(QStringLiteral("logging paused for the rest of the day")))
        << lines.last().toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("64 KiB"))) << lines.last().toStdString();

    time.advance(1000); // past midnight
    // A new day has a file of its own, not limited by the previous day's cap.
    log.record(TrafficDirection::Sent, QStringLiteral("tcp://rack:4001"), "ATT    ");
    log.waitUntilWritten();
    EXPECT_EQ(fileLines(dayFile(QStringLiteral("2026-01-06"))),
              QStringList{QStringLiteral("2026-01-06 00:00:00.500 tcp://rack:4001 > ATT    ")});
    // Reaching the file limit is noted in the file, not told.
    EXPECT_TRUE(told.isEmpty());
}

// A writer that cannot keep up holds a bounded amount: what comes beyond it is only counted, and a line says
// how much went unlogged once there is room again.
TEST_F(AsRunFile, RecordsBeyondWhatTheWriterHoldsAreCountedNotKept) {
    // A file where the folder should be: nothing is written, so everything recorded stays held.
    touch(QStringLiteral("blocked"));
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("blocked/as-run"));
    AsRunLog log(time, folder, 30, tell);
    // How many 4096-byte reads fit in what the log holds; the flood sends 1000 more.
    const int fitting = int(AsRunLog::kHeldBytes / 4096);
    Flood(log, fitting + 1000, 4096); // never flushed: all of it is held here
    log.waitUntilWritten();
    ASSERT_TRUE(QFile::remove(QDir(dir.path()).filePath(QStringLiteral("blocked"))));
    log.record(TrafficDirection::Sent, QStringLiteral("tcp://rack:4001"), "ATT    ");
    log.waitUntilWritten();
    const QStringList lines = fileLines(QDir(folder).filePath(QStringLiteral("2026-01-05.log")));
    ASSERT_GE(lines.size(), 2);
    // Below fitting + 3 lines, so the 1000 extra reads were counted, not kept.
    EXPECT_LT(lines.size(), fitting + 3);
    EXPECT_TRUE(lines[lines.size() - 2].contains(QStringLiteral("bytes of traffic were not logged")))
        << lines[lines.size() - 2].toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("> ATT    ")));
    // The one message is for the unwritable folder; dropping records tells nothing.
    EXPECT_EQ(told.size(), 1);
}

/*
 * Exercises DeviceEmulator through a real pseudo-terminal. The emulator offers a terminal device
 * at slavePath(), and the test opens it through ProgramEnd as the program would. The fixture opens
 * the device and records every bytesReceived chunk and every lineFailed message. received() pumps
 * the event loop until the device's record is long enough to compare. Tests cover byte
 * transparency both ways, one log line per chunk, responders that answer or close the line from
 * inside onBytes, the program reopening its port, closing and reopening the device, and paced
 * reading.
 */
#include "emulator/DeviceEmulator.h"
#include "core/text/ByteText.h"
#include "emulator/Responder.h"

#include "PtyTestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace hdv::emu {
namespace {

using hdv::test::runEventsFor;
using hdv::test::runEventsUntil;
using test::allByteValues;
using test::ProgramEnd;

// A Responder whose reaction each test sets; it keeps every chunk it was given, so a test can
// check it saw exactly what the program wrote.
struct ScriptedResponder : Responder {
    std::function<void(const QByteArray&, DeviceEmulator&)> answer;
    QByteArray seen;
    void onBytes(const QByteArray& chunk, DeviceEmulator& line) override {
        seen += chunk;
        if (answer)
            answer(chunk, line);
    }
};

class DeviceEmulatorTest : public ::testing::Test {
protected:
    // The connected handlers only append, so chunks and failures hold everything the device
    // emitted during the test.
    void SetUp() override {
        ASSERT_TRUE(device.open()) << device.errorString().toStdString();
        QObject::connect(&device, &DeviceEmulator::bytesReceived,
                         [this](const QByteArray& c) { chunks << c; });
        QObject::connect(&device, &DeviceEmulator::lineFailed, [this](const QString& d) { failures << d; });
    }

    // Waits until at least as many bytes as expected have arrived, then requires an exact match.
    // Extra or wrong bytes give false instead of further waiting, and so does a timeout in
    // runEventsUntil.
    bool received(const QByteArray& expected) {
        return runEventsUntil([&] { return device.received().size() >= expected.size(); }) &&
               device.received() == expected;
    }

    DeviceEmulator device;
    QList<QByteArray> chunks;
    QStringList failures;
};

TEST_F(DeviceEmulatorTest, OffersATerminalDeviceForTheProgram) {
    ASSERT_TRUE(device.isOpen());
    ASSERT_TRUE(device.slavePath().startsWith(QLatin1String("/dev/"))) << device.slavePath().toStdString();
    ProgramEnd program(device.slavePath());
    ASSERT_TRUE(program.isOpen());
    // isatty confirms the program sees a terminal, not a plain pipe or file.
    EXPECT_EQ(::isatty(program.descriptor()), 1);
}

TEST_F(DeviceEmulatorTest, RecordsEveryByteValueUnchangedInOrder) {
    ProgramEnd program(device.slavePath());
    // Commands as the program writes them, then every byte value: a cooked terminal would turn CR into
    // LF, swallow 0x11/0x13 as flow control, treat 0x03 as an interrupt and 0x7F as erase.
    const QByteArray bytes = QByteArray("ATT    ") + QByteArray("    BGE    ") + allByteValues();
    ASSERT_TRUE(program.write(bytes));
    ASSERT_TRUE(received(bytes)) << device.received().toHex().toStdString();
    // The joined chunks equal the bytes written, so the signal reports each byte once and in
    // order.
    EXPECT_EQ(chunks.join(), bytes);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(DeviceEmulatorTest, SendsEveryByteValueUnchangedToTheProgram) {
    ProgramEnd program(device.slavePath());
    const QByteArray bytes = QByteArray("Logo 1\r\n") + allByteValues();
    ASSERT_TRUE(device.send(bytes));
    EXPECT_EQ(program.read(bytes.size()), bytes);
    EXPECT_EQ(device.sent(), bytes);
}

TEST_F(DeviceEmulatorTest, LogsOneEscapedLinePerChunkInEachDirection) {
    QStringList lines;
    device.setLogSink([&](const QString& line) { lines << line; });
    ProgramEnd program(device.slavePath());
    // Nine bytes holding a NUL and a trailing backslash, both of which VisibleBytes escapes.
    const QByteArray command("AFR\x00    \\", 9);
    ASSERT_TRUE(program.write(command));
    ASSERT_TRUE(received(command));
    ASSERT_TRUE(device.send(QByteArray("BGERA\r")));

    // Incoming log lines are built from the chunks actually delivered, since the terminal may
    // split the write; the outgoing bytes were one send and so one line.
    QStringList expected;
    for (const QByteArray& chunk : std::as_const(chunks))
        expected << QStringLiteral("<< ") + VisibleBytes(chunk);
    expected << QStringLiteral(">> BGERA\\x0D");
    EXPECT_EQ(lines, expected);
}

TEST_F(DeviceEmulatorTest, LogDeviceGetsTheSameLinesEndedByLineFeeds) {
    QBuffer log;
    log.open(QIODevice::WriteOnly);
    device.setLogDevice(&log);
    ProgramEnd program(device.slavePath());
    ASSERT_TRUE(program.write(QByteArray("ARS    ")));
    ASSERT_TRUE(received(QByteArray("ARS    ")));
    // Incoming bytes carry the "<< " prefix, and each line is ended by a line feed.
    EXPECT_EQ(log.data(), QByteArray("<< ARS    \n"));
}

TEST_F(DeviceEmulatorTest, ResponderSeesTheBytesAndItsAnswerReachesTheProgram) {
    ScriptedResponder responder;
    responder.answer = [](const QByteArray& chunk, DeviceEmulator& line) {
        if (chunk.contains("BGE"))
            line.send(QByteArray("BGERA\r"));
    };
    device.setResponder(&responder);
    ProgramEnd program(device.slavePath());
    ASSERT_TRUE(program.write(QByteArray("    BGE    ")));
    // The responder's answer travels back through the terminal to the program's read.
    EXPECT_EQ(program.read(6), QByteArray("BGERA\r"));
    EXPECT_EQ(responder.seen, QByteArray("    BGE    "));
}

TEST_F(DeviceEmulatorTest, ProgramMayCloseAndReopenItsPortWithoutDisturbingTheDevice) {
    QByteArray expected;
    // Each round opens, writes and closes the program end. The record keeps growing across rounds,
    // since the device itself stays open.
    for (int round = 0; round < 3; ++round) {
        ProgramEnd program(device.slavePath());
        ASSERT_TRUE(program.isOpen()) << "round " << round;
        const QByteArray command = QByteArray("ARC") + QByteArray::number(round) + QByteArray("    ");
        ASSERT_TRUE(program.write(command));
        expected += command;
        ASSERT_TRUE(received(expected)) << "round " << round;
    }
    // Between the rounds nobody had the line open; the device must neither fail nor spin on hang-ups.
    runEventsFor(100);
    EXPECT_TRUE(device.isOpen());
    EXPECT_TRUE(failures.isEmpty());
    ProgramEnd program(device.slavePath());
    ASSERT_TRUE(device.send(QByteArray("ok")));
    EXPECT_EQ(program.read(2), QByteArray("ok"));
}

TEST_F(DeviceEmulatorTest, ClosingMakesTheDeviceVanishFromTheProgram) {
    ProgramEnd program(device.slavePath());
    device.close();

    EXPECT_FALSE(device.isOpen());
    EXPECT_TRUE(program.hungUp());
    // A closed device refuses to send.
    EXPECT_FALSE(device.send(QByteArray("late")));
    runEventsFor(100);
    EXPECT_TRUE(failures.isEmpty()) << "closing on purpose is not a line failure";

    ASSERT_TRUE(device.open());
    ProgramEnd again(device.slavePath());
    ASSERT_TRUE(again.write(QByteArray("ATT    ")));
    EXPECT_TRUE(received(QByteArray("ATT    "))) << "a re-opened device starts with an empty record";
}

TEST_F(DeviceEmulatorTest, ResponderMayMakeTheDeviceVanishWhileItReads) {
    ScriptedResponder responder;
    // Closes the device from inside onBytes; the test then checks that the device ends closed and
    // that no further chunk was delivered.
    responder.answer = [](const QByteArray&, DeviceEmulator& line) { line.close(); };
    device.setResponder(&responder);
    ProgramEnd program(device.slavePath());
    ASSERT_TRUE(program.write(QByteArray("    BGW")));
    ASSERT_TRUE(runEventsUntil([&] { return !device.isOpen(); }));
    runEventsFor(100);
    EXPECT_TRUE(program.hungUp());
    EXPECT_EQ(responder.seen, QByteArray("    BGW"));
    EXPECT_EQ(chunks.join(), QByteArray("    BGW"));
}

TEST_F(DeviceEmulatorTest, PacedReadingTakesAtLeastTheLineTime) {
    device.setReadPacing(DeviceEmulator::kLineBytesPerSecond);
    ProgramEnd program(device.slavePath());
    // At 960 bytes per second these 240 bytes need 250 ms, long enough that the burst allowance is
    // small beside the paced time.
    const QByteArray bytes(240, 'P');
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(program.write(bytes));
    ASSERT_TRUE(received(bytes));
    // 240 bytes at 960 bytes per second are 250 ms on a real line; a tenth of a second of burst allowance
    // at most is tolerated.
    EXPECT_GE(clock.elapsed(), 200);
    for (const QByteArray& chunk : std::as_const(chunks))
        EXPECT_LE(chunk.size(), 20)
            << "bytes must trickle in (two pacing steps at most), not arrive in one block";
}

} // namespace
} // namespace hdv::emu

/*
 * End-to-end tests of the diagnostics menu and the terminal against the emulated logo generator.
 * Each diagnostic item, with its prompt answered through the ask stub, must send exactly its
 * command and change the emulated device's state. The terminal window must log both directions
 * byte for byte. The fixture's start uses one model number for both the device and the stored
 * setting, and logged() turns the terminal's visible text back into bytes.
 */
#include "control/Terminal.h"
#include "core/text/ByteText.h"
#include "support/EmulatedDeviceFixture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

/// The program against the emulated logo generator over a pseudo-terminal, program timers in virtual time.
class DiagnosticsEndToEnd : public ::testing::Test, protected test::EmulatedDeviceFixture {
protected:
    // Opens the device at the given model and stores the same number as the program's model, so
    // the two agree. Skips the test when no device can be opened.
    void start(int deviceModel) {
        QString reason;
        if (!openDevice(deviceModel, reason))
            GTEST_SKIP() << reason.toStdString();
        store.set(QStringLiteral("QX_Model"), QString::number(deviceModel));
        EmulatedDeviceFixture::start();
        ASSERT_TRUE(tickUntil([&] { return link().ready(); }));
    }

    /// The bytes of the terminal's log lines of one direction, joined.
    QByteArray logged(const char* mark) const {
        QByteArray bytes;
        for (const QString& line : program->terminal().form().RichTextBox1.text.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String(mark))) {
                // The two-character direction mark is cut off before the visible text is turned
                // back into bytes. A line that cannot be converted fails the test.
                const std::optional<QByteArray> b = BytesFromVisible(line.mid(2));
                EXPECT_TRUE(b.has_value()) << line.toStdString();
                bytes += b.value_or(QByteArray());
            }
        }
        return bytes;
    }
};

} // namespace

TEST_F(DiagnosticsEndToEnd, EachItemReachesTheDeviceAsExactlyItsCommand) {
    start(15);
    const emu::DeviceState& s = generator->state();
    const struct {
        int index;
        const char* answer;
        QByteArray command;
        std::function<bool()> applied;
    } items[] = {
        {2, "", "AT1    ", [&] { return s.onAir; }},
        {0, "", "ATT    ", [&] { return !s.onAir; }},
        {3, "0", QByteArray("AFR\x63    "), [&] { return s.fade == 0x63; }},
        {4, "40", QByteArray("AFL\x3B    "), [&] { return s.mix == emu::mixFromByte(0x3B); }},
        {6, "50", "AHP5F    ", [&] { return s.horizontal == 0x5F; }},
        {7, "99", "AVP37    ", [&] { return s.vertical == 0x37; }},
        {13, "3825", QByteArray("APA\xFF    "), [&] { return s.timeOn == 255; }},
        {14, "15", QByteArray("API\x01    "), [&] { return s.timeOff == 1; }},
        {18, "3", "AJ03    ", [&] { return s.slot == 3; }},
        {12, "200", "ANI,C8", [&] { return s.nodeId == 200; }},
        {21, "3", "ACT04    ", [&] { return s.model == 4; }},
        {16, "", "SP    ", [&] { return s.asleep; }},
        {15, "", "WK,00    ", [&] { return !s.asleep; }},
    };
    for (const auto& item : items) {
        // Items run one after another on the same device, so each item starts from the state the
        // earlier ones left.
        SCOPED_TRACE(testing::Message() << "item " << item.index);
        device.clearReceived();
        // Queued as the answer to whatever the item asks for.
        ask.dataAnswers = {QString::fromLatin1(item.answer)};
        program->mnuDiagSub_Click(item.index);
        // The status poll may write its own commands before or after; the item's text goes out whole.
        EXPECT_TRUE(tickUntil([&] { return device.received().contains(item.command); }, 100))
            << device.received().toHex(' ').toStdString();
        // Sending is not enough: the emulated device must also apply the command.
        EXPECT_TRUE(tickUntil(item.applied, 100));
    }
}

TEST_F(DiagnosticsEndToEnd, TheTerminalShowsALiveSessionByteForByte) {
    start(5);
    program->mnuTerm_Click();
    device.clearReceived();
    device.clearSent();
    ask.dataAnswers = {QStringLiteral("0")};
    program->mnuDiagSub_Click(3);
    program->handle([&] {
        // The typed \x00 escape goes out as a raw zero byte, followed by the spaces the terminal
        // appends.
        program->terminal().form().txtKbd.text = QStringLiteral("AIR\\x00");
        program->terminal().txtKbd_KeyPress(Terminal::kEnter);
    });
    // Long enough for the poll's banner, settings and time requests and their answers.
    ASSERT_TRUE(tickUntil([&] { return device.received().contains("ART    "); }, 400));
    ASSERT_TRUE(tickUntil([&] {
        QByteArray answered = device.sent();
        // Carriage returns sent by the device do not appear in the terminal log, so they are
        // removed before comparing.
        return logged("< ") == answered.replace('\r', QByteArray());
    }));
    EXPECT_EQ(logged("> "), device.received());
    // The diagnostic item's command comes before the typed one, so both reach the device in the
    // order they were issued.
    EXPECT_TRUE(device.received().startsWith(QByteArray("AFR\x63    AIR\x00    ", 16)));
    EXPECT_TRUE(program->terminal().form().RichTextBox1.text.contains(QStringLiteral("> AIR\\x00    \n")));
}

#include "support/EmulatedDeviceFixture.h"

#include <gtest/gtest.h>

using namespace hdv;

namespace {

/// The program's link through the real serial stack to the emulated device on a pseudo-terminal.
/// The program's timers run in virtual time; only the line itself is real.
class LinkEndToEnd : public ::testing::Test, protected test::EmulatedDeviceFixture {
protected:
    void SetUp() override {
        QString reason;
        if (!openDevice(5, reason))
            GTEST_SKIP() << reason.toStdString();
        device.setResponder(nullptr); // the device only records
        options.otherInstanceRunning = false;
        start();
    }
};

} // namespace

TEST_F(LinkEndToEnd, LinkIsReadyAfterTheInitialisationDelay) {
    ASSERT_TRUE(port.isOpen()) << form().error.lblErrMsg.caption.toStdString();
    EXPECT_EQ(form().link.txtCom.backColour, colours::Cyan);
    EXPECT_EQ(form().link.txtCom.text, QStringLiteral("16"));
    time.advance(2000);
    EXPECT_FALSE(link().ready());
    time.advance(100);
    EXPECT_TRUE(link().ready());
}

TEST_F(LinkEndToEnd, SentBytesArriveUnchanged) {
    ASSERT_TRUE(port.isOpen());
    device.clearReceived();
    const QByteArray commands = QByteArray("ATT    ") + QByteArray("    BGE    ") +
                                QByteArray("AFR\x00    ", 8) + QByteArray("AIR\xff    ");
    program->SendCom("ATT    ");
    program->SendCom("    BGE    ");
    program->SendCom(QByteArray("AFR\x00    ", 8));
    program->SendCom(QByteArray("AIR\xff    "));
    lineUntil([&] { return device.received().size() >= commands.size(); });
    EXPECT_EQ(device.received().toHex(' '), commands.toHex(' '));
}

TEST_F(LinkEndToEnd, VanishedDeviceTurnsThePortRedAndIsRetried) {
    ASSERT_TRUE(port.isOpen());
    time.advance(2100);
    device.close();
    lineUntil([&] {
        program->SendCom("ATT    "); // a write to a vanished device also tells
        return !port.isOpen();
    });
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(form().link.txtCom.backColour, colours::Red);
    time.advanceTicks(90);
    EXPECT_TRUE(form().error.lblErrMsg.caption.contains(QStringLiteral("Com-16")))
        << form().error.lblErrMsg.caption.toStdString();
}

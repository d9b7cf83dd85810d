#include "app/program/Vistrel.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "emulator/DeviceEmulator.h"
#include "link/PortMap.h"
#include "link/QtSerialPortAdapter.h"
#include "support/ScriptedOperator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

/// The program's link through the real serial stack to the emulated device on a pseudo-terminal.
/// The program's timers run in virtual time; only the line itself is real.
class LinkEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!emulator.open())
            GTEST_SKIP() << "no pseudo-terminal: " << emulator.errorString().toStdString();
        ports.attach(PortMap::kAttachPort, emulator.slavePath());
        options.portOverride = PortMap::kAttachPort;
        options.commandLine = QStringLiteral("SKIPCOM1"); // keep the probe off the machine's first real port
        program =
            std::make_unique<Vistrel>(ProgramServices{time, time, time, store, port, ask, ask}, options);
        program->Form_Load();
    }

    /// Lets real I/O happen until the emulator has received this many bytes (or five seconds passed).
    QByteArray receivedAtLeast(qsizetype count) {
        QDeadlineTimer deadline(5000);
        while (emulator.received().size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return emulator.received();
    }

    emu::DeviceEmulator emulator;
    PortMap ports;
    QtSerialPortAdapter port{ports};
    VirtualTime time;
    MemorySettingsStore store;
    test::ScriptedOperator ask;
    StartOptions options;
    std::unique_ptr<Vistrel> program;
};

} // namespace

TEST_F(LinkEndToEnd, LinkIsReadyAfterTheInitialisationDelay) {
    ASSERT_TRUE(port.isOpen()) << program->form().error.lblErrMsg.caption.toStdString();
    EXPECT_EQ(program->form().link.txtCom.backColour, colours::Cyan);
    EXPECT_EQ(program->form().link.txtCom.text, QStringLiteral("16"));
    time.advance(2000);
    EXPECT_FALSE(program->state().LinkReady);
    time.advance(100);
    EXPECT_TRUE(program->state().LinkReady);
}

TEST_F(LinkEndToEnd, SentBytesArriveUnchanged) {
    ASSERT_TRUE(port.isOpen());
    emulator.clearReceived();
    const QByteArray commands = QByteArray("ATT    ") + QByteArray("    BGE    ") +
                                QByteArray("AFR\x00    ", 8) + QByteArray("AIR\xff    ");
    program->SendCom("ATT    ");
    program->SendCom("    BGE    ");
    program->SendCom(QByteArray("AFR\x00    ", 8));
    program->SendCom(QByteArray("AIR\xff    "));
    EXPECT_EQ(receivedAtLeast(commands.size()).toHex(' '), commands.toHex(' '));
}

TEST_F(LinkEndToEnd, VanishedDeviceTurnsThePortRedAndIsRetried) {
    ASSERT_TRUE(port.isOpen());
    time.advance(2100);
    emulator.close();
    QDeadlineTimer deadline(5000);
    while (port.isOpen() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        program->SendCom("ATT    "); // a write to a vanished device also tells
    }
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(program->form().link.txtCom.backColour, colours::Red);
    time.advanceTicks(90);
    EXPECT_TRUE(program->form().error.lblErrMsg.caption.contains(QStringLiteral("Com-16")))
        << program->form().error.lblErrMsg.caption.toStdString();
}

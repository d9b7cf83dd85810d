#include "control/ControlPanel.h"
#include "emulator/LogoGenerator.h"
#include "support/ProgramFixture.h"

#include <gtest/gtest.h>

namespace hdv::emu {
namespace {

/// The program, on virtual time and an in-memory port, wired to an emulated device: what the program
/// writes reaches the device and the device's answers arrive at the program's port. This shows that
/// the program understands the device, without a pseudo-terminal.
class ProgramAgainstDevice : public ::testing::Test, protected test::ProgramFixture {
protected:
    struct PortLine : ReplyLine {
        explicit PortLine(test::FakeSerialPort& p) : port(p) {}
        void send(const QByteArray& bytes) override { port.feed(bytes); }
        void hangUp() override { port.vanish(); }
        test::FakeSerialPort& port;
    };

    void startWith(int model) {
        device = std::make_unique<LogoGenerator>(model);
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        store.set(QStringLiteral("QX_Model"), QString::number(model));
        start();
        for (int i = 0; i < 200 && !link().ready(); ++i)
            run(1);
        ASSERT_TRUE(link().ready());
    }

    /// Runs the program for this many 25 ms ticks, carrying the bytes both ways before each.
    void run(int tickCount) {
        for (int i = 0; i < tickCount; ++i) {
            carry();
            ticks(1);
        }
        carry();
    }

    void carry() {
        const QByteArray written = port.written();
        port.clearWritten();
        if (!written.isEmpty())
            device->receive(written, line);
    }

    /// Asks for the settings and lets the reply be parsed.
    void retrieveSettings() {
        vistrel().request(Operation::RetrieveSettings);
        run(5);
    }

    std::unique_ptr<LogoGenerator> device;
    PortLine line{port};
};

TEST_F(ProgramAgainstDevice, IdlePollIdentifiesTheHdUnitAndMirrorsItsSettings) {
    startWith(5);
    run(4 * 51 + 5);
    EXPECT_TRUE(deviceModel().hdFlag());
    EXPECT_EQ(form().link.lblFirmware.caption, QStringLiteral("Firmware: DO001D emulated firmware 1.00"));
    EXPECT_EQ(form().panel.hscrFade.value, 50);
    EXPECT_EQ(form().panel.hscrMix.value, 99);
    EXPECT_EQ(form().panel.txtHPOS.text, QStringLiteral("50"));
    EXPECT_EQ(form().panel.txtVPOS.text, QStringLiteral("51"));
    EXPECT_TRUE(form().strip.RORU_mode.caption.contains(QStringLiteral("HDTV 1080p/30")))
        << form().strip.RORU_mode.caption.toStdString();
    EXPECT_TRUE(form().link.lblDiag.caption.startsWith(QStringLiteral("Time=")))
        << form().link.lblDiag.caption.toStdString();
}

TEST_F(ProgramAgainstDevice, PanelChangesComeBackFromTheDevice) {
    startWith(15);
    ControlPanelForm& panel = form().panel;
    vistrel().handle([&] {
        panel.hscrFade.value = 30;
        vistrel().panel().hscrFade_Change();
        panel.hscrMix.value = 42;
        vistrel().panel().hscrMix_Change();
        // Below 40, where the program reads the level back on its scale.
        panel.hscrIntensity.value = 38;
        vistrel().panel().hscrIntensity_Change();
        panel.txtHPOS.text = QStringLiteral("70");
        vistrel().panel().txtHPOS_KeyUp();
        panel.txtVPOS.text = QStringLiteral("20");
        vistrel().panel().txtVPOS_KeyUp();
        vistrel().panel().optTAKE_Click();
    });
    run(1);
    // Forget locally what was set, so only the device's reply can bring it back.
    panel.hscrFade.value = 1;
    panel.hscrMix.value = 0;
    panel.hscrIntensity.value = 0;
    panel.txtHPOS.text.clear();
    panel.txtVPOS.text.clear();
    panel.optTAKE.backColour = colours::ButtonFace;
    retrieveSettings();
    EXPECT_EQ(panel.hscrFade.value, 30);
    EXPECT_EQ(panel.hscrMix.value, 42);
    EXPECT_EQ(panel.hscrIntensity.value, 38);
    EXPECT_NEAR(panel.txtHPOS.text.toInt(), 70, 1);
    EXPECT_NEAR(panel.txtVPOS.text.toInt(), 20, 1);
    EXPECT_EQ(panel.optTAKE.backColour, colours::Green);
}

TEST_F(ProgramAgainstDevice, ShortRepliesLeaveThePanelAlone) {
    startWith(15);
    device->setMisbehaviour(LogoGenerator::Misbehaviour::ShortReplies);
    device->receive("AT1    ", line);
    form().panel.optTAKE.backColour = colours::ButtonFace;
    retrieveSettings();
    EXPECT_EQ(form().panel.optTAKE.backColour, colours::ButtonFace);
    device->setMisbehaviour(LogoGenerator::Misbehaviour::None);
    retrieveSettings();
    EXPECT_EQ(form().panel.optTAKE.backColour, colours::Green);
}

} // namespace
} // namespace hdv::emu

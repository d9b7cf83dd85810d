/*
 * Drives the whole program against the emulated logo generator and checks traffic in both
 * directions: the status poll's commands and their order, a Take and the device's own report of
 * it, an HD identity that switches a standard-model program, and recovery from a device that stops
 * answering. Each test first calls the fixture's start with the model the emulator plays and the
 * model stored for the program, which may differ. Waits run in virtual ticks through tickUntil,
 * and the device's record is cleared before the part under test so that only that part's bytes are
 * checked.
 */
#include "control/ControlPanel.h"
#include "support/EmulatedDeviceFixture.h"

#include <gtest/gtest.h>

using namespace hdv;

namespace {

/// The whole program against the emulated logo generator over a pseudo-terminal: real serial stack and
/// device, program timers in virtual time. Between two virtual ticks the real line gets its chance to move.
class LiveControl : public ::testing::Test, protected test::EmulatedDeviceFixture {
protected:
    // Opens the emulator as deviceModel and stores storedModel under QX_Model before the program
    // starts, so a test can begin with a program that believes in another model; a device that
    // cannot be opened skips the test instead of failing it.
    void start(int deviceModel, const QString& storedModel) {
        QString reason;
        if (!openDevice(deviceModel, reason))
            GTEST_SKIP() << reason.toStdString();
        store.set(QStringLiteral("QX_Model"), storedModel);
        EmulatedDeviceFixture::start();
    }
};

} // namespace

TEST_F(LiveControl, StatusPollReachesTheDeviceInOrderAndMirrorsItsSettings) {
    start(5, QStringLiteral("5"));
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(tickUntil([&] { return link().ready(); }));
    device.clearReceived();
    // Waits up to 400 ticks for the time request, the last of the three poll commands checked
    // below.
    ASSERT_TRUE(tickUntil([&] { return device.received().contains("ART    "); }, 400));
    const QByteArray sent = device.received();
    // A missing command gives -1, which fails the order check below: a missing banner fails banner
    // >= 0, and a missing later command cannot lie after an earlier one.
    const qsizetype banner = sent.indexOf("ARC    BGS    ");
    const qsizetype settings = sent.indexOf("ARS    ");
    const qsizetype time = sent.indexOf("ART    ");
    EXPECT_TRUE(banner >= 0 && banner < settings && settings < time) << sent.constData();

    // The settings checks below assume the poll's replies have been applied by the time the first
    // clock report is counted.
    ASSERT_TRUE(tickUntil([&] { return eventCount<ClockReport>() > 0; }));
    EXPECT_EQ(form().link.txtCom.backColour, colours::Green);
    EXPECT_EQ(form().panel.txtHPOS.text, QStringLiteral("50"));
    EXPECT_EQ(form().panel.lblFade.caption, QStringLiteral("2.55"));
    EXPECT_TRUE(form().strip.RORU_mode.caption.endsWith(QStringLiteral("HDTV 1080p/30 16:9 4:2:2")));
    EXPECT_EQ(form().link.lblFirmware.caption, QStringLiteral("Firmware: DO001D emulated firmware 1.00"));
    EXPECT_EQ(form().window.caption, QStringLiteral("HDVistrel - Model DIRU001D"));
}

TEST_F(LiveControl, TakeReachesTheDeviceAndTheNextSettingsReplyShowsItOnAir) {
    start(5, QStringLiteral("5"));
    ASSERT_TRUE(tickUntil([&] { return link().ready(); }));
    device.clearReceived();
    // The click runs through handle, as a window event would, so the program's event handling
    // follows it.
    program->handle([&] { program->panel().optTAKE_Click(); });
    ASSERT_TRUE(tickUntil([&] { return device.received().contains("ATT    "); }));
    ASSERT_TRUE(tickUntil([&] { return generator->state().onAir; }));
    // Forget the local colour: only the device's own report may turn the button green again.
    form().panel.optTAKE.backColour = colours::ButtonFace;
    ASSERT_TRUE(tickUntil([&] { return form().panel.optTAKE.backColour == colours::Green; }, 400));
    const QByteArray sent = device.received();
    // Exactly one Take shows that applying the device's report did not send the command again.
    EXPECT_EQ(sent.count("ATT    "), 1) << "applying the device's report sends nothing back";
    EXPECT_FALSE(sent.contains("AJ")) << sent.constData();
}

TEST_F(LiveControl, HdIdentitySwitchesAStandardModelProgramToTheHdControls) {
    start(5, QStringLiteral("3"));
    ASSERT_TRUE(form().panel.hscrIntensity.visible);
    ASSERT_TRUE(form().panel.NEGATE.visible);
    // The identity reply marks the model HD; after it the stored model is rewritten to 5 and the
    // standard-model controls are hidden.
    ASSERT_TRUE(tickUntil([&] { return deviceModel().hdFlag(); }, 400));
    EXPECT_EQ(deviceModel().modelNumber(), 5);
    EXPECT_EQ(store.value(QStringLiteral("QX_Model")), QStringLiteral("5"));
    EXPECT_FALSE(form().panel.hscrIntensity.visible);
    EXPECT_FALSE(form().panel.NEGATE.visible);
    EXPECT_FALSE(form().panel.NTSC_PAL[0].visible);
    EXPECT_TRUE(form().strip.RORU_mode.visible);
}

TEST_F(LiveControl, SilentDeviceIsSupervisedAndTheLinkRecoversWhenItAnswersAgain) {
    start(5, QStringLiteral("5"));
    generator->setMisbehaviour(emu::LogoGenerator::Misbehaviour::Silent);
    ASSERT_TRUE(tickUntil([&] { return link().ready(); }));
    // With the device silent, the upload menu is disabled once the link gives up on replies; 900
    // ticks leave room for the 20 s named in the message.
    ASSERT_TRUE(tickUntil([&] { return !form().menus.mnuUpLoadLogo.enabled; }, 900))
        << "20 s without a reply";
    EXPECT_NE(form().link.txtCom.backColour, colours::Green);
    // Once the device answers again, the port colour must return to green and the upload menu be
    // enabled again, without restarting the program.
    generator->setMisbehaviour(emu::LogoGenerator::Misbehaviour::None);
    ASSERT_TRUE(tickUntil([&] { return form().link.txtCom.backColour == colours::Green; }, 900));
    EXPECT_TRUE(form().menus.mnuUpLoadLogo.enabled);
}

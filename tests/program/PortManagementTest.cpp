/*
 * Exercises how the program finds, opens, reopens and supervises its serial port, through the
 * fixture's fake port, settings store and virtual clock. It covers the port search that fills the
 * numbered menu, the open with DTR and RTS raised and the link ready about two seconds later, and
 * the error texts and red box for absent or busy ports with retries every 41 ticks. It also covers
 * choosing a port from the menu, the display-only port box, the deferred search and the silence
 * timer.
 */
#include "support/ProgramFixture.h"

#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;

namespace {

class PortManagement : public ::testing::Test, protected ProgramFixture {};

// Reads menu indexes 1 to 12 only and returns each visible entry as caption=tag, for example
// "COM&7=7". Entry 0 is never looked at.
QStringList visiblePortEntries(const MainForm& form) {
    QStringList shown;
    for (int i = 1; i <= 12; ++i) {
        if (form.menus.mnuCOMsel[i].visible)
            shown << form.menus.mnuCOMsel[i].caption + QLatin1Char('=') + form.menus.mnuCOMsel[i].tag;
    }
    return shown;
}

} // namespace

// "skipcom 3" keeps port 3 out of the search entirely. With no ComPort stored, nothing is opened.
TEST_F(PortManagement, SearchOffersPresentPortsAndNeverProbesTheSkippedOne) {
    port.present = {1, 3, 7};
    options.commandLine = QStringLiteral("skipcom 3");
    start();
    EXPECT_EQ(visiblePortEntries(form()), (QStringList{"COM&1=1", "COM&7=7"}));
    EXPECT_FALSE(port.openAttempts.contains(3));
    EXPECT_FALSE(port.isOpen()) << "no port remembered: nothing is opened";
}

// All 16 ports are present, but only menu entries 1 to 12 exist to show them.
TEST_F(PortManagement, SearchOffersOnlyTheFirstTwelvePorts) {
    for (int p = 1; p <= 16; ++p)
        port.present.insert(p);
    start();
    const QStringList shown = visiblePortEntries(form());
    ASSERT_EQ(shown.size(), 12);
    EXPECT_EQ(shown.first(), QStringLiteral("COM&1=1"));
    EXPECT_EQ(shown.last(), QStringLiteral("COM&12=12"));
}

// The ready flag must still be off at 2000 ms after the open and on by 2100 ms.
TEST_F(PortManagement, LinkIsReadyAboutTwoSecondsAfterTheFirstOpen) {
    port.present = {2};
    store.set(QStringLiteral("ComPort"), QStringLiteral("2"));
    start();
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(port.dtr());
    EXPECT_TRUE(port.rts());
    EXPECT_EQ(form().link.txtCom.backColour, colours::Cyan);
    EXPECT_EQ(form().link.txtCom.text, QStringLiteral("2"));
    // Only port 2 is present, so the first menu entry carries tag 2.
    EXPECT_TRUE(form().menus.mnuCOMsel[1].checked) << "the entry whose tag is the stored port";
    time.advance(2000);
    EXPECT_FALSE(link().ready());
    time.advance(100);
    EXPECT_TRUE(link().ready());
}

// An absent port shows the "StartCom 02" frame and a red box. Each 41 ticks adds exactly one open
// attempt on port 5 until it appears, and readiness follows about 2.2 s after the open.
TEST_F(PortManagement, MissingPortIsReportedAndRetriedUntilItAppears) {
    store.set(QStringLiteral("ComPort"), QStringLiteral("5"));
    start();
    EXPECT_TRUE(form().error.frameError.visible);
    EXPECT_EQ(form().error.frameError.caption, QStringLiteral("StartCom 02"));
    EXPECT_EQ(form().error.lblErrMsg.caption,
              QStringLiteral("Invalid Port Number - Com-5 can't be used as a device interface."));
    EXPECT_EQ(form().link.txtCom.backColour, colours::Red);
    const auto attemptsOn5 = [&] { return port.openAttempts.count(5); };
    const qsizetype before = attemptsOn5();
    ticks(41);
    EXPECT_EQ(attemptsOn5(), before + 1) << "re-opened every 41 ticks";
    ticks(41);
    EXPECT_EQ(attemptsOn5(), before + 2);

    port.present = {5};
    ticks(41);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(form().link.txtCom.backColour, colours::Cyan);
    time.advance(2200);
    EXPECT_TRUE(link().ready());
}

// A busy port has a message of its own, distinct from the invalid-port text.
TEST_F(PortManagement, BusyPortAndOtherFailuresHaveTheirOwnMessages) {
    port.busy = {4};
    store.set(QStringLiteral("ComPort"), QStringLiteral("4"));
    start();
    EXPECT_EQ(form().error.lblErrMsg.caption,
              QStringLiteral("Port in use by another process - Com-4 is not available."));
}

// With ports 1 and 7 present, entry 2 has tag 7. Port 7 then disappears. Choosing it still stores
// 7 and shows 7, clears the upload status, paints the box red and leaves every entry unchecked.
TEST_F(PortManagement, ChoosingAPortStoresItEvenWhenTheOpenFails) {
    port.present = {1, 7};
    start();
    ASSERT_EQ(form().menus.mnuCOMsel[2].tag, QStringLiteral("7"));
    port.present = {1};
    form().link.lblUpLoadStatus.caption = QStringLiteral("old status");
    vistrel().mnuCOMsel_Click(2);
    EXPECT_EQ(store.value(QStringLiteral("ComPort")), QStringLiteral("7"));
    EXPECT_EQ(form().link.txtCom.text, QStringLiteral("7"));
    EXPECT_TRUE(form().link.lblUpLoadStatus.caption.isEmpty());
    EXPECT_EQ(form().link.txtCom.backColour, colours::Red);
    EXPECT_FALSE(form().menus.mnuCOMsel[2].checked) << "a failed open unchecks every entry";
}

// A change to the port box puts the open port's number back, so typed text never selects a port.
TEST_F(PortManagement, PortBoxIsDisplayOnly) {
    port.present = {3};
    store.set(QStringLiteral("ComPort"), QStringLiteral("3"));
    start();
    form().link.txtCom.text = QStringLiteral("9x");
    vistrel().txtCom_Change();
    EXPECT_EQ(form().link.txtCom.text, QStringLiteral("3"));
}

// The search menu only sets a flag, and the next tick runs the search and clears it. The rebuilt
// menu then shows port 6 first. While a transfer pause lives, the click sets no flag.
TEST_F(PortManagement, SearchMenuRunsThePortSearchOnTheNextTick) {
    start();
    port.present = {6};
    vistrel().mnuCOM_begin_Click();
    EXPECT_TRUE(link().portRescanRequested());
    ticks(1);
    EXPECT_FALSE(link().portRescanRequested());
    EXPECT_EQ(form().menus.mnuCOMsel[1].caption, QStringLiteral("COM&6"));

    const auto transfer = link().pauseForTransfer();
    vistrel().mnuCOM_begin_Click();
    EXPECT_FALSE(link().portRescanRequested()) << "no search while a transfer or the terminal holds the line";
}

// The 2.2 s advance counts as 2200/25 = 88 ticks, so 612 more ticks reach tick 700, where a
// settings request is pending. Another falls at 900. By 1200 ticks, which is 30 s at 25 ms, the
// silent port is closed and red.
TEST_F(PortManagement, SilentDeviceIsSupervised) {
    port.present = {2};
    store.set(QStringLiteral("ComPort"), QStringLiteral("2"));
    start();
    time.advance(2200);
    ASSERT_TRUE(link().ready());
    const int elapsed = 2200 / 25;
    ticks(700 - elapsed);
    EXPECT_TRUE(link().portResetPending()) << "settings request at 700 ticks";
    // Taking the reset consumes the flag, so the next check sees only a newly raised request.
    link().takePortReset();
    ticks(100);
    EXPECT_EQ(form().link.txtCom.backColour, colours::Cyan);
    EXPECT_FALSE(form().menus.mnuUpLoadLogo.enabled);
    ticks(100);
    EXPECT_TRUE(link().portResetPending()) << "and at 900";
    link().takePortReset();
    ticks(300);
    EXPECT_FALSE(port.isOpen()) << "closed after 30 s of silence";
    EXPECT_EQ(form().link.txtCom.backColour, colours::Red);
    link().takePortReset();
    ticks(99);
    EXPECT_TRUE(link().portResetPending()) << "every 200 ticks from 601 on";
}

// A vanished port turns red and not ready at once. The next retry fails with the invalid-port
// message. Once the port is present again, the following retry reopens it and readiness returns
// after 2.2 s.
TEST_F(PortManagement, VanishedPortTurnsRedAndIsReopenedWhenItReturns) {
    port.present = {2};
    store.set(QStringLiteral("ComPort"), QStringLiteral("2"));
    start();
    time.advance(2200);
    port.vanish();
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(link().ready());
    EXPECT_EQ(form().link.txtCom.backColour, colours::Red);
    ticks(41);
    EXPECT_EQ(form().error.lblErrMsg.caption,
              QStringLiteral("Invalid Port Number - Com-2 can't be used as a device interface."));
    port.present = {2};
    ticks(41);
    EXPECT_TRUE(port.isOpen());
    time.advance(2200);
    EXPECT_TRUE(link().ready());
}

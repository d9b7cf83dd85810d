/*
 * Drives the whole program through ProgramFixture on virtual time and checks behaviour at window
 * level: how the error frame gathers messages and hides itself, when the clock label updates, when
 * the splash appears, what unloading and exit do, and that failing settings reads leave the
 * program on its defaults. Tests that set up the fixture's fakes (port, store, time, options) do
 * so before start(), then move time on with ticks().
 */
#include "support/ProgramFixture.h"

#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;

namespace {
class WindowLifecycle : public ::testing::Test, protected ProgramFixture {};
} // namespace

// The second message is added after a CR LF and the caption takes the latest title; the frame is
// still up 34 ticks after the first message and hides on the 25th tick after the second, so the
// count restarts with each ShowError.
TEST_F(WindowLifecycle, ErrorFramePilesUpMessagesAndHidesAfter25Ticks) {
    start();
    vistrel().ShowError(QStringLiteral("first"), QStringLiteral("One"));
    ticks(10);
    vistrel().ShowError(QStringLiteral("second"), QStringLiteral("Two"));
    EXPECT_EQ(form().error.frameError.caption, QStringLiteral("Two"));
    EXPECT_EQ(form().error.lblErrMsg.caption, QStringLiteral("first\r\nsecond"));
    ticks(24);
    EXPECT_TRUE(form().error.frameError.visible);
    ticks(1);
    EXPECT_FALSE(form().error.frameError.visible);
    // Once the frame is hidden, a new message starts a fresh list instead of being appended.
    vistrel().ShowError(QStringLiteral("third"), QStringLiteral("Three"));
    EXPECT_EQ(form().error.lblErrMsg.caption, QStringLiteral("third"));
    vistrel().cmdErrOK_Click();
    EXPECT_FALSE(form().error.frameError.visible);
}

TEST_F(WindowLifecycle, ClockLabelShowsThePcTimeEverySixthTick) {
    // With the virtual PC time at 07:05:09, the label still shows zeros after five ticks and shows
    // the PC time after the sixth.
    time.setNow(QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9)));
    start();
    ticks(5);
    EXPECT_EQ(form().link.lblCurrentTime.caption, QStringLiteral("00:00:00"));
    ticks(1);
    EXPECT_EQ(form().link.lblCurrentTime.caption, QStringLiteral("07:05:09"));
}

TEST_F(WindowLifecycle, SplashShowsOnceOnTheFirstTickUnlessAnotherInstanceRuns) {
    start();
    ticks(20);
    EXPECT_EQ(ask.splashShown, 1);
    EXPECT_TRUE(form().window.visible);

    // A separate fixture that reports another instance as running goes through the same 20 ticks
    // without ever showing the splash.
    ProgramFixture second;
    second.options.otherInstanceRunning = true;
    second.start();
    second.ticks(20);
    EXPECT_EQ(second.ask.splashShown, 0);
}

TEST_F(WindowLifecycle, UnloadClosesThePortAndWritesNothing) {
    port.present = {1};
    store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
    start();
    const int writes = store.writeCount;
    vistrel().Form_Unload();
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.dtr());
    EXPECT_FALSE(port.rts());
    EXPECT_EQ(store.writeCount, writes);
    // The caption is saved so the 100 ticks that follow can show that nothing updates the form
    // after unload.
    const QString clock = form().link.lblCurrentTime.caption;
    ticks(100);
    EXPECT_EQ(form().link.lblCurrentTime.caption, clock) << "the delay timer is stopped";
    EXPECT_FALSE(port.isOpen());
}

TEST_F(WindowLifecycle, ExitOnlyAsksTheWindowToClose) {
    start();
    int requests = 0;
    QObject::connect(&vistrel(), &Vistrel::closeRequested, [&] { ++requests; });
    vistrel().mnuExit_Click();
    EXPECT_EQ(requests, 1);
}

TEST_F(WindowLifecycle, UnreadableStoreStartsOnDefaults) {
    store.failReads = true;
    store.failWrites = true;
    start();
    EXPECT_EQ(deviceModel().modelNumber(), 5);
    EXPECT_EQ(state().SelectedLogo, 1);
    EXPECT_TRUE(state().ShowIntensity);
    EXPECT_FALSE(state().Loading);
}

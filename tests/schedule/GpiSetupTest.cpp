/*
 * Tests the scheduler mode and GPI control set-up: the command text and menu caption built from a
 * mode and a control type, the designed window captions, and the menu flow that opens the window,
 * lets the operator choose and then confirm or cancel, stores the choice and sends it. Choices are
 * zero-based indexes into the two option arrays, and the menu caption shows each one higher. The
 * fixture's window callback copies the form as it opened before running the test's actions, so
 * tests can check what the window loaded from the settings.
 */
#include "schedule/GpiSetup.h"
#include "core/settings/MemorySettingsStore.h"

#include <gtest/gtest.h>

using namespace hdv;

namespace {

class GpiSetupTest : public ::testing::Test {
protected:
    void choose(std::function<void(GpiWindow&)> inWindow) {
        actions = std::move(inWindow);
        gpi.mnu_GPI_Setup_Click();
    }

    MainForm form = DesignMainForm();
    MemorySettingsStore store;
    Settings settings{store};
    QList<QByteArray> sent;
    std::function<void(GpiWindow&)> actions;
    GpiForm shownForm; // the window as it was when it opened
    GpiSetup gpi{form.menus, settings, [this](const QByteArray& text) { sent << text; },
                 [this](GpiWindow& window) {
                     // Copied before the actions run, so clicks inside cannot change what the
                     // opening showed.
                     shownForm = window.form();
                     if (actions)
                         actions(window);
                 }};
};

} // namespace

TEST(GpiCommand, ParameterTextBeforeAndAfterTheMnemonic) {
    // Mode and type each appear twice, before a run of spaces and after the AGP mnemonic; with
    // single digits the text is 31 bytes.
    const QByteArray defaults = GpiSetup::BuildGpiCommand(0, 0);
    EXPECT_EQ(defaults, QByteArray(" 0, 0, Z        AGP 0, 0, Z    "));
    EXPECT_EQ(defaults.size(), 31);
    EXPECT_EQ(GpiSetup::BuildGpiCommand(3, 2), QByteArray(" 3, 2, Z        AGP 3, 2, Z    "));
    // The caption shows each zero-based choice plus one: (3, 2) reads Mode= 4: Ctrl= 3.
    EXPECT_EQ(GpiSetup::Caption(0, 0), QStringLiteral("GPI Setup: Mode= 1: Ctrl= 1"));
    EXPECT_EQ(GpiSetup::Caption(3, 2), QStringLiteral("GPI Setup: Mode= 4: Ctrl= 3"));
}

TEST(GpiWindowDesign, CaptionsWrapAsDesigned) {
    const GpiForm f = DesignGpiForm();
    EXPECT_EQ(f.window.caption, QStringLiteral("RORU: Scheduler Mode & GPI Control Setup"));
    // The captions wrap by padding with spaces, so the counts 42 and 26 are part of the designed
    // layout.
    EXPECT_EQ(f.optSelectLogo[3].caption, QStringLiteral("Scheduler: Disabled") +
                                              QString(42, QLatin1Char(' ')) +
                                              QStringLiteral("GPI: Sequences through Logos 1-2-3-4-1"));
    EXPECT_EQ(f.optSelectLogo[1].caption, QStringLiteral("Scheduler: Front panel disabled") +
                                              QString(26, QLatin1Char(' ')) +
                                              QStringLiteral("GPI: Controls Scheduler"));
    EXPECT_EQ(f.opt_GPI[2].caption, QStringLiteral("Pushbutton (Pos edge)"));
    EXPECT_EQ(f.frameGpi.caption, QStringLiteral("GPI Control"));
    // "&&" in a caption stands for one literal ampersand.
    EXPECT_EQ(f.Cmd_OK.caption, QStringLiteral("Save && Update"));
}

TEST_F(GpiSetupTest, ConfirmingWithoutAChangeSendsTheStoredChoiceAndStoresNothing) {
    store.set(QStringLiteral("GPI_Mode"), QStringLiteral("2"));
    store.set(QStringLiteral("GPI_Type"), QStringLiteral("1"));
    // The window opens on the stored choice and OK sends it; writeCount unchanged shows that
    // nothing is written when the choice did not change.
    const int writes = store.writeCount;
    choose([](GpiWindow& w) { w.Cmd_OK_Click(); });
    EXPECT_TRUE(shownForm.optSelectLogo[2].value);
    EXPECT_TRUE(shownForm.opt_GPI[1].value);
    EXPECT_EQ(sent, QList<QByteArray>{GpiSetup::BuildGpiCommand(2, 1)});
    EXPECT_EQ(store.writeCount, writes);
    EXPECT_EQ(form.menus.mnu_GPI_Setup.caption, QStringLiteral("GPI Setup: Mode= 3: Ctrl= 2"));
    EXPECT_FALSE(gpi.changed());
}

TEST_F(GpiSetupTest, ChoosingAndConfirmingStoresAndSends) {
    choose([](GpiWindow& w) {
        w.optSelectLogo_Click(3);
        w.opt_GPI_Click(2);
        w.Cmd_OK_Click();
    });
    // Both choices are stored as text, and the sent command uses the zero-based values.
    EXPECT_EQ(store.value(QStringLiteral("GPI_Mode")), QStringLiteral("3"));
    EXPECT_EQ(store.value(QStringLiteral("GPI_Type")), QStringLiteral("2"));
    EXPECT_EQ(form.menus.mnu_GPI_Setup.caption, QStringLiteral("GPI Setup: Mode= 4: Ctrl= 3"));
    EXPECT_EQ(sent, QList<QByteArray>{" 3, 2, Z        AGP 3, 2, Z    "});
}

TEST_F(GpiSetupTest, CancelSendsAndStoresNothingButTheCaptionShowsTheChoiceUntilReopened) {
    choose([](GpiWindow& w) {
        w.optSelectLogo_Click(4);
        w.cmd_Cancel_Click();
    });
    // Cancel stores and sends nothing, yet the menu caption follows the clicked mode, index 4
    // shown as 5, until the next opening.
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(store.value(QStringLiteral("GPI_Mode")), QStringLiteral("0"));
    EXPECT_EQ(form.menus.mnu_GPI_Setup.caption, QStringLiteral("GPI Setup: Mode= 5: Ctrl= 1"));

    // Opening again reloads the stored choice; closing through the frame sends nothing.
    choose({});
    // Reopening reads the stored mode 0 again and resets the caption to match.
    EXPECT_TRUE(shownForm.optSelectLogo[0].value);
    EXPECT_FALSE(shownForm.optSelectLogo[4].value);
    EXPECT_EQ(form.menus.mnu_GPI_Setup.caption, QStringLiteral("GPI Setup: Mode= 1: Ctrl= 1"));
    EXPECT_TRUE(sent.isEmpty());
}

// The operator's protection against accidents on air: the air-control lock and the question before quitting
// with the logo on air.
#include "ui/AirLock.h"
#include "control/ControlPanel.h"
#include "link/DeviceEvents.h"
#include "link/LinkSession.h"
#include "support/ProgramFixture.h"
#include "ui/DarkTheme.h"
#include "ui/FormBinder.h"
#include "ui/MainWindow.h"
#include "ui/MenuBinder.h"
#include "ui/TallyView.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;
using hdv::ui::MainWindow;

namespace {

// Shows a window over the program with the port opened and one reply marked as arrived, so the
// link looks ready. restart() rebuilds both over the same store.
class AirLockWindow : public ::testing::Test, protected ProgramFixture {
protected:
    void SetUp() override { open(); }
    void open() {
        start();
        window = std::make_unique<MainWindow>(vistrel());
        window->show();
        vistrel().link().portOpened();
        vistrel().link().replyArrived();
        form().menus.mnuDownloadLogotoRam.enabled = true; // as after the HD model's first reply
        window->render();
    }
    /// A new program and window on the same store: what a restart of the station keeps.
    void restart() {
        // The window goes first because it was built over the program that is reset next.
        window.reset();
        program.reset();
        open();
    }
    QAction* lockAction() const { return window->findChild<QAction*>(QStringLiteral("mnuAirLock")); }
    // Locked counts as shown only when both the tally and the status-bar label show it.
    // isVisibleTo checks against the window, so it works whatever the platform does with the
    // screen.
    bool lockedShown() const {
        return window->findChild<ui::TallyView*>()->lockedShown() &&
               window->statusBar()
                   ->findChild<QLabel*>(QStringLiteral("statusLocked"))
                   ->isVisibleTo(window.get());
    }
    /// Every control of the window that changes what is on air, with its name.
    std::vector<std::pair<QString, bool>> airControlsEnabled() const {
        // Each control is named by the address of its form member, and the window's binder maps
        // that address to the widget it drew. The list therefore follows the form's model, not the
        // widgets' object names.
        std::vector<std::pair<QString, bool>> enabled;
        const ControlPanelForm& p = form().panel;
        for (const void* member :
             {static_cast<const void*>(&p.optTAKE), static_cast<const void*>(&p.hscrIntensity),
              static_cast<const void*>(&p.hscrMix), static_cast<const void*>(&p.hscrFade),
              static_cast<const void*>(&p.hscrTimeOn), static_cast<const void*>(&p.hscrTimeInt),
              static_cast<const void*>(&p.txtHPOS), static_cast<const void*>(&p.txtVPOS),
              static_cast<const void*>(&p.NTSC_PAL[0]), static_cast<const void*>(&form().strip.optLOGO[1]),
              static_cast<const void*>(&form().strip.optLOGO[2]),
              static_cast<const void*>(&form().strip.picPicture2[1])}) {
            QWidget* w = window->controls().widget(member);
            enabled.emplace_back(w->objectName(), w->isEnabled());
        }
        const MenuBarForm& m = form().menus;
        for (const MenuItem* item : {&m.mnuLogoSel[1], &m.mnuDownloadLogotoRam, &m.mnu_Erase_RORU_Logo,
                                     &m.mnu_send_timing_schedule}) {
            QAction* a = window->menus().action(*item);
            if (a->isVisible()) // a hidden action is never enabled
                enabled.emplace_back(a->text(), a->isEnabled());
        }
        return enabled;
    }
    MainForm& form() const { return program->form(); }

    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(AirLockWindow, TheLockHoldsEveryAirControlSurvivesARestartAndUnlocksOnlyWhenConfirmed) {
    QMenu* view = window->findChild<QMenu*>(QStringLiteral("mnuView"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->actions().contains(lockAction()));
    EXPECT_TRUE(window->menuBar()->actions().contains(view->menuAction()));
    // Every air control must start enabled; otherwise the disabled checks below would prove
    // nothing about the lock.
    for (const auto& [name, enabled] : airControlsEnabled())
        EXPECT_TRUE(enabled) << name.toStdString() << " before the lock";
    EXPECT_FALSE(lockedShown());

    // Triggering the checkable action locks at once; only unlocking asks first.
    lockAction()->trigger();
    EXPECT_TRUE(lockAction()->isChecked());
    EXPECT_TRUE(lockedShown()) << "the tally and the status bar say LOCKED";
    for (const auto& [name, enabled] : airControlsEnabled())
        EXPECT_FALSE(enabled) << name.toStdString() << " while locked";

    // A stray click or key reaches nothing on air.
    port.clearWritten();
    const int selected = state().SelectedLogo;
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("optTAKE")), Qt::LeftButton);
    auto* slot2 = window->findChild<QRadioButton*>(QStringLiteral("optLOGO_2"));
    QTest::mouseClick(slot2, Qt::LeftButton);
    // An arrow key on a radio button can move the selection to a neighbouring slot, so it is
    // tested as well as the clicks.
    QTest::keyClick(window->findChild<QRadioButton*>(QStringLiteral("optLOGO_1")), Qt::Key_Right);
    // Ten ticks let any command the handlers queued reach the port before the checks.
    ticks(10);
    EXPECT_EQ(state().SelectedLogo, selected);
    EXPECT_TRUE(port.written().isEmpty()) << port.written().toStdString();

    // The form changing underneath (a new model, a reply) does not release a control.
    form().panel.optTAKE.enabled = false;
    window->renderAll();
    form().panel.optTAKE.enabled = true;
    window->renderAll();
    // The lock overrides the form's enabled flag on every render, not only when it is first set.
    EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("optTAKE"))->isEnabled());

    // The new program reads the lock from the same store, so the station starts locked.
    restart();
    EXPECT_TRUE(lockAction()->isChecked()) << "a station can start locked";
    EXPECT_TRUE(lockedShown());
    for (const auto& [name, enabled] : airControlsEnabled())
        EXPECT_FALSE(enabled) << name.toStdString() << " after the restart";

    // Cancel to the unlock question must leave exactly one question asked and the lock still on.
    ask.okAnswers = {false};
    lockAction()->trigger();
    ASSERT_EQ(ask.questions.size(), 1);
    EXPECT_EQ(ask.questions.last().first, QStringLiteral("Unlock air controls"));
    EXPECT_TRUE(lockAction()->isChecked()) << "the operator kept the lock";
    EXPECT_TRUE(lockedShown());

    // Unlocked, each control is as the form has it: the panel's own lock still holds TAKE.
    vistrel().panel().mnuPanelLock_Click();
    ask.okAnswers = {true};
    lockAction()->trigger();
    EXPECT_FALSE(lockAction()->isChecked());
    EXPECT_FALSE(lockedShown());
    EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("optTAKE"))->isEnabled());
    EXPECT_TRUE(window->findChild<QRadioButton*>(QStringLiteral("optLOGO_2"))->isEnabled());
    // Turns the panel lock off again; after a full render, every air control must be enabled.
    vistrel().panel().mnuPanelLock_Click();
    window->renderAll();
    for (const auto& [name, enabled] : airControlsEnabled())
        EXPECT_TRUE(enabled) << name.toStdString() << " after unlocking";

    restart();
    // The restart shows that the unlock was written to the store as well as the lock.
    EXPECT_FALSE(lockAction()->isChecked()) << "the unlock is stored too";
}

// Three cases: no report at all, and two reports that differ only in one field. Only the report
// with 1 in that field makes quitting ask.
TEST_F(AirLockWindow, QuittingAsksFirstOnlyWhileTheDeviceConfirmsTheLogoOnAir) {
    const struct {
        const char* report; // the device's settings report, or none
        bool asks;
    } cases[] = {
        {nullptr, false},
        {"Logo2,255,100,50,128,128,0,19,\r", false},
        {"Logo2,255,100,50,128,128,1,19,\r", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report ? c.report : "nothing reported");
        restart();
        if (c.report)
            vistrel().deviceEvents().ParseReply(c.report);
        // TAKE's colour alone is not the device's word.
        form().panel.optTAKE.backColour = 0x00FF00;
        window->render();
        ask.questions.clear();
        // Answers Cancel first, so the case where the program asks keeps its window open.
        ask.okAnswers = {false};
        window->menus().action(form().menus.mnuExit)->trigger();
        if (!c.asks) {
            EXPECT_TRUE(ask.questions.isEmpty());
            // With nothing confirmed on air, Exit closes the window without consulting the
            // operator at all.
            EXPECT_FALSE(window->isVisible()) << "quits at once";
            continue;
        }
        ASSERT_EQ(ask.questions.size(), 1);
        EXPECT_EQ(ask.questions[0].second,
                  QStringLiteral("The logo is on air. Quit anyway? The device keeps it on air."));
        EXPECT_TRUE(window->isVisible()) << "Cancel keeps the window";
        // After Cancel the tally still reads ON AIR, so declining to quit changed nothing on air.
        window->render();
        EXPECT_EQ(window->findChild<ui::TallyView*>()->headline(), QStringLiteral("ON AIR"))
            << "the program goes on";
        ask.okAnswers = {true};
        // The second try answers OK, and the window closes while the device keeps the logo.
        window->menus().action(form().menus.mnuExit)->trigger();
        EXPECT_FALSE(window->isVisible()) << "OK quits, leaving the logo on air";
    }
}

// Dark control rooms: the theme is the View menu's choice, stored, and taken back whole.
TEST_F(AirLockWindow, DarkThemeIsStoredAndTurnsBackToTheStartingLook) {
    // Saves the starting palette and style, so that turning the theme off can be checked against
    // the look from before any dark change.
    const QPalette light = QApplication::palette();
    const QString lightStyle = QApplication::style()->name();
    auto* dark = window->findChild<QAction*>(QStringLiteral("mnuDarkTheme"));
    ASSERT_NE(dark, nullptr);
    EXPECT_FALSE(dark->isChecked());
    dark->trigger();
    // The thresholds only check that the background is dark and the text light, not exact colours.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
    EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 180);
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    EXPECT_EQ(store.value(QStringLiteral("DarkTheme")), QStringLiteral("True"));

    restart();
    // After the restart the stored True must be read back into the action's checked state and the
    // palette.
    EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("mnuDarkTheme"))->isChecked());
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80) << "the window starts dark";

    // A window opened while dark does not take the dark look for the program's own.
    window->darkTheme().set(false);
    // Turning the theme off stores False and restores the palette and style saved at the start,
    // not the dark ones in place when this window opened.
    EXPECT_EQ(store.value(QStringLiteral("DarkTheme")), QStringLiteral("False"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), light.color(QPalette::Window));
    EXPECT_EQ(QApplication::style()->name(), lightStyle);
}

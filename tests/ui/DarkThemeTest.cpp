// Dark control rooms: with the View menu's dark theme every text reads on the background it is drawn on.
#include "ui/DarkTheme.h"
#include "image/ColourContrast.h"
#include "link/DeviceEvents.h"
#include "link/LinkSession.h"
#include "schedule/ScheduleTable.h"
#include "support/EventLoopWait.h"
#include "support/ProgramFixture.h"
#include "ui/MainWindow.h"
#include "ui/MenuBinder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

/// Visible texts of a window that would not read: the roles each kind of control paints its text and its
/// background with, compared as an operator sees them.
QStringList unreadableTexts(QWidget* window) {
    QStringList unreadable;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled())
            continue;
        QString words;
        if (auto* label = qobject_cast<QLabel*>(w))
            words = label->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            words = edit->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            words = button->text();
        if (words.trimmed().isEmpty())
            continue;
        const QColor b = w->palette().color(w->backgroundRole());
        const QColor t = w->palette().color(w->foregroundRole());
        if (ContrastRatio(b, t) < kLeastContrast)
            unreadable
                << QStringLiteral("%1 \"%2\": %3 on %4").arg(w->objectName(), words, t.name(), b.name());
    }
    return unreadable;
}

class DarkThemeWindows : public ::testing::Test, protected test::ProgramFixture {
protected:
    void SetUp() override {
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        start();
        window = std::make_unique<ui::MainWindow>(vistrel());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ticks(100);
    }
    void TearDown() override {
        if (window)
            window->darkTheme().set(false);
    }

    std::unique_ptr<ui::MainWindow> window;
};

} // namespace

TEST_F(DarkThemeWindows, EveryTextReadsOnItsOwnBackground) {
    // The logo on air (a green TAKE, a red tally) and a schedule with an overlap (white day buttons, pink
    // marks), in the theme switched on while the window is open.
    vistrel().link().replyArrived();
    vistrel().deviceEvents().ParseReply("Logo1,230,90,40,128,128,1,19,");
    for (int row : {0, 1}) {
        vistrel().schedule()[row] = ScheduleEntry{4560, 5040, 20, 120, row + 1, {}, false};
        vistrel().schedule()[row].setDayMask(0x7F);
    }
    window->darkTheme().set(true);
    window->render();
    test::runPendingEvents();
    EXPECT_EQ(unreadableTexts(window.get()), QStringList()) << "main window";

    bool shown = false;
    QTimer::singleShot(0, [&] {
        QWidget* editor = QApplication::activeModalWidget();
        ASSERT_NE(editor, nullptr);
        shown = true;
        test::runPendingEvents();
        EXPECT_EQ(unreadableTexts(editor), QStringList()) << "schedule editor";
        editor->close();
    });
    window->menus().action(form().menus.mnuScheduleEdit[0])->trigger();
    EXPECT_TRUE(shown);

    // And back: nothing keeps a dark colour in the light theme.
    window->darkTheme().set(false);
    window->render();
    test::runPendingEvents();
    EXPECT_EQ(unreadableTexts(window.get()), QStringList()) << "main window, light again";
}

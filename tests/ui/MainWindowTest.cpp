/*
 * Checks that MainWindow mirrors the program's form. This covers the menu bar's titles, items and
 * separators, the wiring of items to the core, the port box and its colour, the error frame, and
 * the window caption, height and visibility. It also covers the unload step on exit, and that
 * rendering an unchanged form changes no widget. The MainWindowUi fixture starts the program and
 * then builds the window over it. Tests change form fields and call ticks so the window renders
 * the change. They read widgets through the menu binder's action and menu lookups, or through the
 * control binder, which maps a form field's address to the widget bound to it.
 */
#include "ui/MainWindow.h"
#include "support/EventLoopWait.h"
#include "support/ProgramFixture.h"
#include "ui/FormBinder.h"
#include "ui/MenuBinder.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;
using hdv::ui::MainWindow;

namespace {

class MainWindowUi : public ::testing::Test, protected ProgramFixture {
protected:
    MainWindow& open() {
        start();
        window = std::make_unique<MainWindow>(vistrel());
        return *window;
    }
    QAction* action(const MenuItem& item) const { return window->menus().action(item); }
    // Looks up the widget bound to a form field by the field's address. The result is null when no
    // widget is bound, or when the widget is not a W.
    template <class W> W* widget(const void* member) const {
        return qobject_cast<W*>(window->controls().widget(member));
    }
    /// The items of a menu in order; hidden ones too unless asked otherwise (the model decides some).
    QStringList texts(const QList<QAction*>& actions, bool onlyVisible = false) const {
        // Separators come out as "-" so a whole menu compares as one list. onlyVisible drops the
        // items the store or model hide, such as unused recent-file slots.
        QStringList texts;
        for (QAction* a : actions)
            if (a->isVisible() || !onlyVisible)
                texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }

    std::unique_ptr<MainWindow> window; // destroyed before the program it shows
};

} // namespace

TEST_F(MainWindowUi, MenuBarHasTheTitlesInOrderWithZoomAndPaintBrushAsCommands) {
    open();
    const QList<QAction*> top = window->menuBar()->actions();
    QStringList titles;
    for (QAction* a : top)
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Com Select", "Com Search", "&Zoom", "&PaintBrush", "&Logo",
                                   "&Schedule", "RORU setup", "Diag", "&View", "&Help"}));
    // Zoom and PaintBrush are commands on the bar itself and carry no menu; every other title must
    // open one.
    for (QAction* a : top) {
        const bool command = a->text() == QLatin1String("&Zoom") || a->text() == QLatin1String("&PaintBrush");
        EXPECT_EQ(a->menu() == nullptr, command) << a->text().toStdString();
    }
    EXPECT_FALSE(action(form().menus.mnuDiag)->isVisible()) << "Diag stays hidden on a default store";

    // Setting the form field alone does not change the action; the action follows only after a
    // tick renders the form again.
    form().menus.mnuDiag.visible = true;
    ticks(1);
    EXPECT_TRUE(action(form().menus.mnuDiag)->isVisible());
}

TEST_F(MainWindowUi, MenusHoldTheFormsItemsInFormOrder) {
    open();
    const MenuBarForm& m = form().menus;
    EXPECT_EQ(texts(window->menus().menu(m.mnuComSearch)->actions()),
              QStringList{"Search for a Comm Port (takes 30 Sec)"});
    EXPECT_EQ(texts(window->menus().menu(m.mnuFile)->actions()),
              (QStringList{"&Open Logo File", "Erase Selected Logo From RORU", "Send Logo to RORU",
                           "Get Logo From RORU", "Recent Logo files", "-", "E&xit"}));

    // Only the last eight items, the model choices, are compared; the schedule items before them
    // are left out.
    const QStringList schedule = texts(window->menus().menu(m.mnuSchedule)->actions());
    ASSERT_GE(schedule.size(), 8);
    EXPECT_EQ(schedule.mid(schedule.size() - 8),
              (QStringList{"AutoSelect QX Type", "Set as ZO-1", "Set as QX-3", "Set as QX-4 or RORU",
                           "Set as RORU", "Set as QX-7", "Set as QX-15", "Set as QX-31"}));

    // Dividers are form items too. Each must become a separator with empty text, not a caption.
    for (const MenuItem* divider : {&m.mnuFileDivider, &m.mnuSetupDivider}) {
        EXPECT_TRUE(action(*divider)->isSeparator());
        EXPECT_TRUE(action(*divider)->text().isEmpty()) << "a divider shows no stray caption";
    }

    QMenu* recent = window->menus().menu(m.mnuRecent);
    ASSERT_NE(recent, nullptr);
    // The recent-files submenu has eight entries even with an empty store, but all are hidden, so
    // the visible list is empty.
    EXPECT_EQ(recent->actions().size(), 8);
    EXPECT_TRUE(texts(recent->actions(), true).isEmpty()) << "an empty store has no recent files";
    const QList<QAction*> ports = window->menus().menu(m.mnuCOM)->actions();
    // Twelve port items plus "Other Port…"; port entry 0 gets no item.
    EXPECT_EQ(ports.size(), 12 + 1) << "port entry 0 has no place";
    EXPECT_EQ(ports.last()->text(), QStringLiteral("Other Port\u2026"));
    const QList<QAction*> logo = window->menus().menu(m.mnuLogo)->actions();
    // Twenty logo items in all, ending with the verify toggle; logo entry 0 gets no item.
    EXPECT_EQ(logo.size(), 15 + 3 + 1 + 1) << "logo entry 0 has no place";
    EXPECT_EQ(logo.last()->text(), QStringLiteral("&Verify after download"));
}

TEST_F(MainWindowUi, RecentFilesShowTheStoredPaths) {
    // Slots 1 and 3 are filled and slot 2 is left empty. The visible items list the stored paths
    // in slot order and skip the gap.
    store.set(QStringLiteral("FileSelect1"), QStringLiteral("/logos/station.bmp"));
    store.set(QStringLiteral("FileSelect3"), QStringLiteral("/logos/news.bmp"));
    open();
    EXPECT_EQ(texts(window->menus().menu(form().menus.mnuRecent)->actions(), true),
              (QStringList{"/logos/station.bmp", "/logos/news.bmp"}));
}

// A bare binder with no handlers: an item is enabled only when the form enables it and a handler
// is wired.
TEST(MenuBinderUi, OnlyWiredItemsCanBeChosenAndWiringOneIsEnough) {
    QMenuBar bar;
    MenuBarForm menus = DesignMainForm().menus;
    ui::MenuBinder binder(&bar, menus, {});
    binder.render();
    ASSERT_TRUE(menus.mnuZoom.enabled);
    EXPECT_FALSE(binder.action(menus.mnuZoom)->isEnabled()) << "an item without a handler cannot be chosen";
    int zooms = 0;
    binder.wire(menus.mnuZoom, [&] { ++zooms; });
    binder.render();
    ASSERT_TRUE(binder.action(menus.mnuZoom)->isEnabled());
    binder.action(menus.mnuZoom)->trigger();
    EXPECT_EQ(zooms, 1);
    // After wiring, disabling the item in the form still disables the action on the next render.
    menus.mnuZoom.enabled = false;
    binder.render();
    EXPECT_FALSE(binder.action(menus.mnuZoom)->isEnabled()) << "a wired item still follows the form";
}

TEST_F(MainWindowUi, EveryMenuItemReachesTheCore) {
    port.present = {1};
    open();
    MenuBarForm& m = form().menus;
    // One item is taken from each group. The binder enables only wired items, so a missing handler
    // fails here with the item's caption.
    for (const MenuItem* wired :
         {&m.mnuCOMsel[1], &m.mnuCOM_begin, &m.mnuExit, &m.mnuLogoSel[1], &m.mnuSetQXx[4], &m.mnuTerm,
          &m.mnuAbout, &m.mnuUserGuide, &m.mnuDiagSub[23], &m.mnuOpenLogoFile, &m.mnuScheduleEdit[0],
          &m.mnuZoom, &m.mnuPaintBrush, &m.mnuXilinxLogo, &m.mnuScheduleOnOff, &m.mnu_Transparent})
        EXPECT_TRUE(action(*wired)->isEnabled()) << wired->caption.toStdString();

    // Zoom acts at once: triggering it sets the large preview visible in the form.
    ASSERT_FALSE(form().strip.picPicture1.visible);
    action(m.mnuZoom)->trigger();
    EXPECT_TRUE(form().strip.picPicture1.visible) << "Zoom shows the large preview";
}

TEST_F(MainWindowUi, ChoosingAPresentPortOpensItAndThePortBoxShowsItInTheFormsColour) {
    // COM items are filled with the found ports in order. Item 2 therefore shows the second found
    // port, 3, and item 3 stays hidden.
    port.present = {1, 3};
    open();
    QAction* com3 = action(form().menus.mnuCOMsel[2]);
    ASSERT_TRUE(com3->isVisible());
    EXPECT_EQ(com3->text(), QStringLiteral("COM&3"));
    EXPECT_FALSE(action(form().menus.mnuCOMsel[3])->isVisible()) << "only two ports were found";

    // Opening the port stores it as ComPort, checks the item and writes its number into the port
    // box.
    com3->trigger();

    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.lastOpened, 3);
    EXPECT_EQ(store.value(QStringLiteral("ComPort")).value_or(QString()), QStringLiteral("3"));
    EXPECT_TRUE(com3->isChecked());
    auto* box = widget<QLineEdit>(&form().link.txtCom);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("3"));
    // Choosing a port also sends the port-select command, so the box shows "sent, no reply yet" in red.
    ASSERT_EQ(form().link.txtCom.backColour, colours::Red);
    // The form's red must reach the widget as the Base palette colour 255,0,0.
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(255, 0, 0));
}

TEST_F(MainWindowUi, TypingIntoThePortBoxPutsThePortNumberBack) {
    // Stored port 3 is present, so start-up opens it and the box starts cyan.
    port.present = {3};
    store.set(QStringLiteral("ComPort"), QStringLiteral("3"));
    open();
    auto* box = widget<QLineEdit>(&form().link.txtCom);
    ASSERT_EQ(box->text(), QStringLiteral("3"));
    ASSERT_EQ(form().link.txtCom.backColour, colours::Cyan) << "freshly opened at start-up";
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0, 255, 255));
    // Typed characters and Backspace leave the text at 3: the box shows the form's port number
    // back instead of keeping the typing.
    QTest::keyClicks(box, QStringLiteral("7x"));
    EXPECT_EQ(box->text(), QStringLiteral("3"));
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("3"));
}

TEST_F(MainWindowUi, ErrorFrameShowsTitleAndMessageAndHidesOnOkOrByItself) {
    open();
    auto* frame = widget<QGroupBox>(&form().error.frameError);
    auto* message = widget<QLabel>(&form().error.lblErrMsg);
    auto* ok = widget<QPushButton>(&form().error.cmdErrOK);
    ASSERT_TRUE(frame && message && ok);
    ASSERT_TRUE(frame->isHidden());

    // ShowError takes the message first and the title second.
    vistrel().ShowError(QStringLiteral("Image 2 is now erased."), QStringLiteral("Task Done"));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->title(), QStringLiteral("Task Done"));
    EXPECT_EQ(message->text(), QStringLiteral("Image 2 is now erased."));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));

    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(frame->isHidden());

    vistrel().ShowError(QStringLiteral("A file transfer error has occured."),
                        QStringLiteral("Task incomplete"));
    ASSERT_TRUE(frame->isVisible());
    // Left alone with no click, the frame must be hidden after 26 ticks.
    ticks(26);
    EXPECT_TRUE(frame->isHidden()) << "the frame hides itself on the tick";
}

TEST_F(MainWindowUi, WindowFollowsCaptionSizeAndVisibilityOfTheForm) {
    open();
    EXPECT_EQ(window->windowTitle(), form().window.caption);
    form().window.caption = QStringLiteral("HDVistrel - COM3");
    ticks(1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("HDVistrel - COM3"));

    // The taller window height of "Show Dialog" shows the reply row; the normal one hides it.
    auto* replies = widget<QLabel>(&form().link.lblDiagSend);
    // The reply row depends on the window height alone. At kWindowHeightNormal it is hidden; after
    // kWindowHeightWithReplies and a tick it shows. isVisibleTo judges it relative to the window.
    ASSERT_EQ(form().window.geometry.height, kWindowHeightNormal);
    EXPECT_FALSE(replies->isVisibleTo(window.get()));
    form().window.geometry.height = kWindowHeightWithReplies;
    ticks(1);
    EXPECT_TRUE(replies->isVisibleTo(window.get()));

    form().window.visible = false;
    ticks(1);
    EXPECT_FALSE(window->isVisible());
    form().window.visible = true;
    ticks(1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowUi, ExitAndTheCloseBoxBothRunTheUnloadStep) {
    // Each pass builds its own fixture and stack window, so both ways start from a fresh program
    // with port 2 open. The window is destroyed before the fixture at the end of each pass, in
    // reverse order of declaration.
    for (const bool byMenu : {true, false}) {
        SCOPED_TRACE(byMenu ? "Exit" : "close box");
        ProgramFixture f;
        f.port.present = {2};
        f.store.set(QStringLiteral("ComPort"), QStringLiteral("2"));
        f.start();
        MainWindow w(f.vistrel());
        ASSERT_TRUE(f.port.isOpen());
        if (byMenu)
            w.menus().action(f.form().menus.mnuExit)->trigger();
        else
            w.close();
        EXPECT_FALSE(w.isVisible());
        // After either way, the port must be closed and DTR dropped.
        EXPECT_FALSE(f.port.isOpen()) << "the unload step closes the port";
        EXPECT_FALSE(f.port.dtr());
    }
}

namespace {

/// Counts the events that show a widget was touched: repaints, moves, palette and state changes.
class TouchCounter : public QObject {
public:
    // Only the root and the widgets that exist at construction get the filter, so widgets created
    // later are not counted. Actions count through their changed signal.
    explicit TouchCounter(QWidget* root) {
        root->installEventFilter(this);
        for (QWidget* w : root->findChildren<QWidget*>())
            w->installEventFilter(this);
        for (QAction* a : root->findChildren<QAction*>())
            connect(a, &QAction::changed, this, [this] { ++touches; });
    }
    int touches = 0;

protected:
    // Counts only repaints, moves, resizes, palette, enabled, show, hide and stacking events.
    // Returning false lets every event through untouched.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Paint:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::PaletteChange:
        case QEvent::EnabledChange:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ZOrderChange:
            ++touches;
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

TEST_F(MainWindowUi, RenderingAnUnchangedFormTouchesNoWidget) {
    port.present = {1};
    store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
    open();
    // Showing an error first puts the error frame's widgets among those that must stay untouched.
    vistrel().ShowError(QStringLiteral("shown"), QStringLiteral("title"));
    window->render();
    // The window is shown and painted, and its layouts settle, over a few rounds of events.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Four rounds of pending events let the first show, paint and layout settle, so none of that
    // is counted.
    for (int i = 0; i < 4; ++i)
        test::runPendingEvents();

    // The counter is installed only after settling. Three renders of the same form must then
    // produce none of the counted events.
    TouchCounter counter(window.get());
    for (int i = 0; i < 3; ++i)
        window->render();
    test::runPendingEvents();
    EXPECT_EQ(counter.touches, 0);

    // One changed caption must produce at least one counted event, which shows the counter is not
    // blind.
    form().link.lblUpLoadStatus.caption = QStringLiteral("Transfering");
    window->render();
    test::runPendingEvents();
    EXPECT_GT(counter.touches, 0) << "the counter sees a real change";
}

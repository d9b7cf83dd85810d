// Every window, offscreen: it fits the screen, no label is cut, Tab reaches every enabled control.
// The same tests run a second time at QT_SCALE_FACTOR=2 on a 1280 x 900 screen (see tests/CMakeLists.txt).
#include "control/ModelSelection.h"
#include "core/messages/MessageLog.h"
#include "link/DeviceEvents.h"
#include "link/LinkSession.h"
#include "schedule/ScheduleTable.h"
#include "support/EventLoopWait.h"
#include "support/ProgramFixture.h"
#include "ui/ControlWidgets.h"
#include "ui/ElidedLabel.h"
#include "ui/EnterDataDialog.h"
#include "ui/FormBinder.h"
#include "ui/MainStatusBar.h"
#include "ui/MainWindow.h"
#include "ui/MenuBinder.h"
#include "ui/MessageLogWindow.h"
#include "ui/TerminalWindow.h"
#include "ui/WindowPlacement.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;
using hdv::ui::MainWindow;

namespace {

/// Labels whose text does not fit them: a wrapped label needs more height than it has, or one of its words
/// (an unwrapped label: one of its lines) is wider than it.
QStringList cutLabels(QWidget* window) {
    // Only visible labels with plain text are measured; rich text is skipped, since its markup
    // would be measured as text.
    QStringList cut;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        const QRect room = label->contentsRect();
        const QFontMetrics metrics = label->fontMetrics();
        // \r\n is tried before \r or \n, so a CR LF pair counts as one break rather than two.
        const QStringList lines = label->text().split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
        bool fits = true;
        for (const QString& line : lines) {
            // A wrapped label may break between words, so each word must fit its width; an
            // unwrapped one must fit each whole line.
            const QStringList pieces =
                label->wordWrap() ? line.split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList{line};
            for (const QString& piece : pieces)
                fits = fits && metrics.horizontalAdvance(piece) <= room.width();
        }
        // A wrapped label also needs its height for its own width; an unwrapped one needs line
        // count times line height, with one pixel of slack: two 16 px lines need 32 and pass in a
        // 31 px room.
        if (label->wordWrap())
            fits = fits && label->heightForWidth(label->width()) <= label->height();
        else
            fits = fits && metrics.height() * lines.size() <= room.height() + 1;
        // Each cut label is reported with its name, its text and the room it had.
        if (!fits)
            cut << QStringLiteral("%1 \"%2\" in %3x%4")
                       .arg(label->objectName(), label->text())
                       .arg(room.width())
                       .arg(room.height());
    }
    return cut;
}

/// Controls the operator can reach with Tab that the Tab key never reached.
QStringList unreachedByTab(QWidget* window) {
    // Expected are controls that take Tab focus, are shown and enabled, have no focus proxy and
    // sit in this window, leaving out children of scroll bars and the scroll areas' own direct
    // children.
    QList<QWidget*> expected;
    for (QWidget* w : window->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled() &&
            !w->focusProxy() && w->window() == window && !qobject_cast<QScrollBar*>(w->parentWidget()) &&
            !w->parentWidget()->inherits("QAbstractScrollArea"))
            expected.append(w);
    QSet<QWidget*> reached;
    // A window with no such controls needs no keyboard and reports nothing.
    if (expected.isEmpty())
        return {};
    window->raise();
    window->activateWindow();
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    QApplication::setActiveWindow(window); // the offscreen platform does not reactivate a window shown again
#endif
    // Without an active window the key clicks would go nowhere, so that failure is reported in
    // place of the list.
    if (!QTest::qWaitForWindowActive(window) || !window->isActiveWindow())
        return {QStringLiteral("the window could not be activated")};
    // From the first expected control, Tab is pressed up to 4n + 8 times, 48 for ten controls,
    // recording each focus widget; the loop stops as soon as nothing has focus.
    expected.first()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 4 * int(expected.size()) + 8; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            break;
        reached.insert(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QStringList missed;
    // Each missed control is named by object name and class name.
    for (QWidget* w : expected)
        if (!reached.contains(w))
            missed << w->objectName() + QLatin1Char(' ') + QLatin1String(w->metaObject()->className());
    return missed;
}

/// The controls Tab visits, in the order it visits them, once round from the control that has the focus.
QList<QWidget*> tabCycle(QWidget* window) {
    QList<QWidget*> cycle;
    QWidget* start = QApplication::focusWidget();
    // The cap of 1000 steps ends a cycle that never returns to its start.
    for (QWidget* focus = start; focus && cycle.size() < 1000;) {
        cycle.append(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        // The cycle ends when focus comes back to the starting control or leaves the window.
        if (focus == start || focus->window() != window)
            break;
    }
    return cycle;
}

/// Steps of the Tab cycle that go back against the reading order: up into the same column, or left on the
/// same line. A cycle in reading order has one: from the last control back to the first.
QStringList stepsAgainstReadingOrder(const QList<QWidget*>& cycle) {
    QStringList back;
    for (qsizetype i = 0; i < cycle.size(); ++i) {
        QWidget* from = cycle[i];
        // The modulo joins the last control to the first, so the wrap step is counted as well.
        QWidget* to = cycle[(i + 1) % cycle.size()];
        // Both rectangles are taken in window coordinates, so controls in different containers
        // compare directly.
        const QRect a(from->mapTo(from->window(), QPoint(0, 0)), from->size());
        const QRect b(to->mapTo(to->window(), QPoint(0, 0)), to->size());
        // Up means the target lies wholly above and starts left of the source's right edge: a
        // control at y 10 to 30 after one at y 100 to 120, both from x 0 to 50, is a step up.
        const bool up = b.bottom() < a.top() && b.left() < a.right();
        // Same line means the target's centre lies within the source's vertical span; left then
        // means it lies wholly to the left.
        const bool sameLine = b.center().y() >= a.top() && b.center().y() <= a.bottom();
        const bool left = sameLine && b.right() < a.left();
        if (up || left)
            back << from->objectName() + QStringLiteral(" -> ") + to->objectName();
    }
    return back;
}

/// A scroll area's own scroll bars, which are not controls of the window.
bool partOfAScrollArea(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    // Besides a direct child of a scroll area, this matches the containers Qt gives names starting
    // with qt_scrollarea.
    return parent->inherits("QAbstractScrollArea") ||
           parent->objectName().startsWith(QLatin1String("qt_scrollarea"));
}

/// Every control the operator works: named for assistive tools and explained by a tooltip, reached by Tab
/// in reading order (top to bottom, a column to the right after the one before it), and every slider moved
/// by the arrow and page keys.
void expectKeyboardReadyAndDescribed(QWidget* window, const QString& name) {
    SCOPED_TRACE(name.toStdString());
    test::runPendingEvents();
    QStringList undescribed;
    QWidget* first = nullptr;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Buttons, line edits, sliders and plain text editors count as controls; each needs a
        // name, from accessibleName or button text, and a tooltip.
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QAbstractSlider*>(w) || qobject_cast<QPlainTextEdit*>(w);
        if (!control || !w->isVisibleTo(window) || partOfAScrollArea(w))
            continue;
        const auto* button = qobject_cast<QAbstractButton*>(w);
        const bool named = !w->accessibleName().isEmpty() || (button && !button->text().isEmpty());
        if (!named || w->toolTip().isEmpty())
            undescribed << w->objectName();
        // The first enabled Tab-focusable control, in findChildren order, is where the Tab cycle
        // starts.
        if (!first && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled())
            first = w;
    }
    EXPECT_EQ(undescribed, QStringList());
    ASSERT_NE(first, nullptr);

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    first->setFocus(Qt::TabFocusReason);
    const QList<QWidget*> cycle = tabCycle(window);
    // At most one step may run backwards: the wrap from the last control to the first.
    EXPECT_LE(stepsAgainstReadingOrder(cycle).size(), 1)
        << stepsAgainstReadingOrder(cycle).join(QStringLiteral(", ")).toStdString();

    for (QScrollBar* bar : window->findChildren<QScrollBar*>()) {
        if (!bar->isVisibleTo(window) || !bar->isEnabled() || partOfAScrollArea(bar))
            continue;
        SCOPED_TRACE(bar->objectName().toStdString());
        // Every usable scroll bar must lie on the Tab cycle before its keys are checked.
        EXPECT_TRUE(cycle.contains(bar));
        bar->setFocus(Qt::TabFocusReason);
        const int before = bar->value();
        const bool vertical = bar->orientation() == Qt::Vertical;
        // Each arrow moves the thumb the way it points: down and right towards the maximum.
        QTest::keyClick(bar, vertical ? Qt::Key_Down : Qt::Key_Right);
        // The arrow is clamped at the maximum: with value 98, maximum 100 and step 5 it lands on
        // 100.
        EXPECT_EQ(bar->value(), std::min(bar->maximum(), before + bar->singleStep()));
        QTest::keyClick(bar, vertical ? Qt::Key_Up : Qt::Key_Left);
        EXPECT_EQ(bar->value(), before);
        QTest::keyClick(bar, Qt::Key_PageDown);
        // Page Down moves a full page or up to the maximum, whichever is less.
        EXPECT_EQ(std::abs(bar->value() - before), std::min(bar->pageStep(), bar->maximum() - before));
        QTest::keyClick(bar, Qt::Key_PageUp);
        EXPECT_EQ(bar->value(), before);
    }
}

QSize screenRoom() {
    // Available geometry leaves out the parts of the screen the system's panels take.
    return QGuiApplication::primaryScreen()->availableGeometry().size();
}

void expectFitsAndReads(QWidget* window, const QString& name) {
    SCOPED_TRACE(name.toStdString());
    test::runPendingEvents();
    // Width and height are checked first, then that the frame lies wholly inside the available
    // area.
    const QSize room = screenRoom();
    EXPECT_LE(window->frameGeometry().width(), room.width());
    EXPECT_LE(window->frameGeometry().height(), room.height());
    // Where it opens too: no part of it beyond the screen's edge.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << available.width() << "x" << available.height() << ": " << window->frameGeometry().x() << ","
        << window->frameGeometry().y() << " " << window->frameGeometry().width() << "x"
        << window->frameGeometry().height();
    EXPECT_EQ(cutLabels(window), QStringList());
    EXPECT_EQ(unreachedByTab(window), QStringList());
    // A window made as small as it allows still shows every label whole (scrolling where needed).
    window->resize(window->minimumSizeHint().expandedTo(window->minimumSize()));
    test::runPendingEvents();
    EXPECT_EQ(cutLabels(window), QStringList()) << "at the minimum size";
}

/// Where a widget lies in its window, in the window's coordinates.
QRect inWindow(QWidget* w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

/// Whether the widget lies in the scrolling part of a scroll area: what must always be seen must not.
bool scrolls(QWidget* w) {
    // Walks up from the widget to its window; it scrolls when the widget or any of its parents is
    // the viewport of a scroll area.
    for (QWidget* p = w; p && p != w->window(); p = p->parentWidget())
        if (const auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
            area && area->viewport() == p)
            return true;
    return false;
}

/// The part of a widget its parents leave in view, in the window's coordinates.
QRect shownPart(QWidget* w) {
    QRect shown = inWindow(w);
    // The rectangle is cut by each parent in turn and then by the window, so equality with
    // inWindow means nothing is hidden.
    for (QWidget* p = w->parentWidget(); p && p != w->window(); p = p->parentWidget())
        shown &= inWindow(p);
    return shown & w->window()->rect();
}

/// The named controls are shown whole in the window at its first size, none of them in a scrolling part.
void expectInViewWithoutScrolling(QWidget* window, const std::vector<const char*>& names) {
    test::runPendingEvents();
    for (const char* name : names) {
        QWidget* w = window->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(w->isVisible()) << name;
        EXPECT_FALSE(scrolls(w)) << name << " scrolls";
        EXPECT_EQ(shownPart(w), inWindow(w)) << name << " is cut";
        // An explicit minimum height is taken when set; otherwise the minimum size hint's height
        // serves.
        const int least = w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height();
        EXPECT_GE(w->height(), least) << name << " is squeezed";
    }
}

/// Runs a check on the modal window once it is up, then closes it through its close box.
void whenModalShows(std::function<void(QWidget*)> check) {
    // Queued with zero delay, so it runs from the event loop that the modal window itself runs;
    // the ASSERT inside leaves only this lambda.
    QTimer::singleShot(0, [check] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        check(modal);
        modal->close();
    });
}

class WindowLayout : public ::testing::Test, protected ProgramFixture {
protected:
    // Port 1 is stored as ComPort before start(), and the window is shown and exposed before the
    // ticks let the link come up.
    void SetUp() override {
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        start();
        window = std::make_unique<MainWindow>(vistrel());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ticks(100); // the link is ready
    }
    template <class W> W* widget(const void* member) const {
        // Maps the address of a form member to the widget bound to it, cast to the type asked for.
        return qobject_cast<W*>(window->controls().widget(member));
    }
    /// A download under way, 39,321 of 98,304 bytes sent.
    void showTransfer() {
        ProgressBar& bar = form().transfer.ProgressBar1;
        bar.visible = true;
        // 40 matches the bytes: 39321 / 98304 is just under 0.4.
        bar.value = 40;
        bar.text = QStringLiteral("1:23 remaining");
        bar.bytesDone = 39321;
        bar.bytesTotal = 98304;
        form().transfer.btn_download.visible = true;
        form().link.lblUpLoadStatus.caption = QStringLiteral("Sending Image");
    }

    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(WindowLayout, EveryWindowFitsTheScreenShowsEveryLabelWholeAndTabReachesEveryControl) {
    expectFitsAndReads(window.get(), QStringLiteral("main window"));
    // The fit check above left the window at its minimum size; the natural size is restored before
    // the dialogs open over it.
    window->resize(window->sizeHint());

    // A locked schedule with two entries on at the same time, so the editor shows its lock line and a note.
    state().ScheduleLocked = true;
    for (int row : {0, 1}) {
        // Two rows with identical times so that they are on at the same moment, which gives the
        // editor its note.
        vistrel().schedule()[row] = ScheduleEntry{4560, 5040, 20, 120, row + 1, {}, false};
        vistrel().schedule()[row].setDayMask(0x7F);
    }
    // Each dialog has a name for the trace, a way to open it and the controls that must be in view
    // at its first size.
    const struct {
        const char* name;
        std::function<void()> open;
        /// What the operator must see at the first size without scrolling.
        std::vector<const char*> inView;
    } modals[] = {
        {"schedule editor",
         [this] { window->menus().action(form().menus.mnuScheduleEdit[0])->trigger(); },
         {"cmdButtons_1", "cmdButtons_0", "weekTimeline", "lblLocked", "scheduleNotes", "Label1_0",
          "VScroll1_3"}},
        {"clock",
         [this] { window->menus().action(form().menus.mnu_send_time_date)->trigger(); },
         {"btn_Save", "btn_Exit"}},
        {"GPI",
         [this] { window->menus().action(form().menus.mnu_GPI_Setup)->trigger(); },
         {"Cmd_OK", "cmd_Cancel"}},
        {"data entry",
         [] { ui::EnterDataDialog::ask(QStringLiteral("Enter the ID number")); },
         {"btn_OK", "btn_Cancel"}},
    };
    for (const auto& modal : modals) {
        bool shown = false;
        // The check is queued before open(), since open() runs the dialog; shown must be true once
        // it returns.
        whenModalShows([&](QWidget* w) {
            shown = true;
            {
                SCOPED_TRACE(modal.name);
                expectInViewWithoutScrolling(w, modal.inView);
            }
            expectFitsAndReads(w, QString::fromLatin1(modal.name));
        });
        modal.open();
        EXPECT_TRUE(shown) << modal.name;
    }

    // The terminal is not modal, so it is checked straight after the menu shows it.
    window->menus().action(form().menus.mnuTerm)->trigger();
    auto* terminal = window->findChild<ui::TerminalWindow*>(QStringLiteral("frmTerm"));
    ASSERT_TRUE(terminal && terminal->isVisible());
    expectFitsAndReads(terminal, QStringLiteral("terminal"));
    terminal->close();

    window->messageLog().open();
    expectFitsAndReads(&window->messageLog(), QStringLiteral("message log"));
}

// The same dialogs as the layout test apart from data entry, plus the terminal, checked for names,
// tooltips and Tab order.
TEST_F(WindowLayout, DialogsDescribeEveryControlAndTakeTheKeyboardInReadingOrder) {
    const struct {
        const char* name;
        std::function<void()> open;
    } modals[] = {
        {"schedule editor", [this] { window->menus().action(form().menus.mnuScheduleEdit[0])->trigger(); }},
        {"clock", [this] { window->menus().action(form().menus.mnu_send_time_date)->trigger(); }},
        {"GPI", [this] { window->menus().action(form().menus.mnu_GPI_Setup)->trigger(); }},
    };
    for (const auto& modal : modals) {
        bool shown = false;
        whenModalShows([&](QWidget* w) {
            shown = true;
            expectKeyboardReadyAndDescribed(w, QString::fromLatin1(modal.name));
        });
        modal.open();
        EXPECT_TRUE(shown) << modal.name;
    }

    window->menus().action(form().menus.mnuTerm)->trigger();
    auto* terminal = window->findChild<ui::TerminalWindow*>(QStringLiteral("frmTerm"));
    ASSERT_TRUE(terminal && terminal->isVisible());
    expectKeyboardReadyAndDescribed(terminal, QStringLiteral("terminal"));
    terminal->close();
}

TEST_F(WindowLayout, MessageStaysInTheLogAndTheStatusBarAfterTheFrameHides) {
    vistrel().ShowError(QStringLiteral("Image 1 is now erased."), QStringLiteral("Task Done"),
                        MessageKind::TaskDone);
    // Given no kind, this message is logged as an Error, as the kind check below expects.
    vistrel().ShowError(QStringLiteral("No Valid COM Port Selected"), QStringLiteral("Communication Error!"));
    // The ticks let the error frame hide, so what follows shows that the messages outlive it.
    ticks(40);
    ASSERT_FALSE(form().error.frameError.visible);
    const QList<LoggedMessage>& log = vistrel().messages().entries();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].kind, MessageKind::TaskDone);
    EXPECT_EQ(log[1].kind, MessageKind::Error);
    EXPECT_EQ(log[1].title, QStringLiteral("Communication Error!"));

    window->messageLog().open();
    auto* list = window->messageLog().findChild<QTreeWidget*>(QStringLiteral("lstMessages"));
    // Column 2 of the log holds the title and column 3 the text.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("Communication Error!"));
    EXPECT_EQ(list->topLevelItem(1)->text(3), QStringLiteral("No Valid COM Port Selected"));
    EXPECT_TRUE(window->messageLog().selectionText().contains(QStringLiteral("task done\tTask Done")));
    auto* latest = window->status().findChild<QAbstractButton*>(QStringLiteral("statusMessage"));
    EXPECT_TRUE(
        latest->toolTip().contains(QStringLiteral("Communication Error!: No Valid COM Port Selected")));

    QTemporaryDir dir;
    QString error;
    // One line per entry gives two newlines; a path under a folder that does not exist makes
    // saveTo fail.
    ASSERT_TRUE(window->messageLog().saveTo(dir.filePath(QStringLiteral("log.txt")), error))
        << error.toStdString();
    QFile saved(dir.filePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().count('\n'), 2);
    EXPECT_FALSE(window->messageLog().saveTo(dir.filePath(QStringLiteral("no/such/dir/log.txt")), error));
}

TEST_F(WindowLayout, ProgressAreaIsShownWholeAndNothingLiesOverItDuringATransfer) {
    showTransfer();
    // A two-line message is shown during the transfer so that a taller message area could push
    // into the progress area.
    vistrel().ShowError(QStringLiteral("A long message\r\nover two lines"), QStringLiteral("Test"));
    window->render();
    test::runPendingEvents();

    QWidget* area = window->findChild<QWidget*>(QStringLiteral("transferArea"));
    ASSERT_TRUE(area->isVisible());
    for (QWidget* part : area->findChildren<QWidget*>()) {
        if (part->isVisible()) {
            // geometry() is relative to each part's own parent, which is the area for its direct
            // children.
            EXPECT_TRUE(area->rect().contains(part->geometry())) << part->objectName().toStdString();
        }
    }
    for (const char* name : {"ProgressBar1", "ProgressBar1Text", "ProgressBar1Bytes", "btn_download"})
        EXPECT_TRUE(window->findChild<QWidget*>(QLatin1String(name))->isVisible()) << name;
    // The byte counts are grouped by the current locale, as the label writes them.
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("ProgressBar1Bytes"))->text(),
              QStringLiteral("%1 of %2 bytes").arg(QLocale().toString(39321), QLocale().toString(98304)));
    EXPECT_EQ(cutLabels(window.get()), QStringList());
}

TEST_F(WindowLayout, ZoomShowsOneLogoScaledByAWholeNumber) {
    QTemporaryDir dir;
    QImage logo(64, 16, QImage::Format_RGB32);
    logo.fill(Qt::white);
    const QString path = dir.filePath(QStringLiteral("logo.bmp"));
    ASSERT_TRUE(logo.save(path, "BMP"));
    LogoStripForm& strip = form().strip;
    // Slot 1's small preview is shown and the large one hidden, both from the same 64 x 16 file.
    strip.picPicture2[1].imagePath = path;
    strip.picPicture2[1].visible = true;
    strip.picPicture1.imagePath = path;
    strip.picPicture1.visible = false;
    window->render();
    auto* small = widget<ui::PictureView>(&strip.picPicture2[1]);
    auto* large = widget<ui::PictureView>(&strip.picPicture1);
    EXPECT_TRUE(small->isVisible());
    EXPECT_FALSE(large->isVisible());

    strip.picPicture1.visible = true; // the core's zoom shows the large preview beside the slot's
    window->render();
    EXPECT_FALSE(small->isVisible()) << "zoomed, the pane shows one logo";
    EXPECT_TRUE(large->isVisible());
    // The large view is a whole multiple of 64 wide with the same factor in height: 256 x 64 is 4
    // both ways.
    EXPECT_EQ(large->width() % 64, 0);
    EXPECT_EQ(large->width() / 64, large->height() / 16) << "the same whole-number scale both ways";
    EXPECT_GE(large->width(), 64);

    auto* thumbnail = window->findChild<ui::PictureView*>(QStringLiteral("thumbnail_1"));
    EXPECT_TRUE(thumbnail->isVisible() && thumbnail->hasImage()) << "the strip shows the slot's logo";
}

TEST_F(WindowLayout, ControlsHaveNamesTipsAndKeys) {
    QStringList unnamed;
    // Every Tab-focusable widget in the client area must be named and carry a tooltip.
    for (QWidget* w : window->findChild<QWidget*>(QStringLiteral("client"))->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        const auto* button = qobject_cast<QAbstractButton*>(w);
        const bool named = !w->accessibleName().isEmpty() || (button && !button->text().isEmpty());
        if (!named || w->toolTip().isEmpty())
            unnamed << w->objectName();
    }
    EXPECT_EQ(unnamed, QStringList());

    // Sliders by keyboard: a step with the arrows, a page with Page Up.
    auto* fade = widget<QScrollBar>(&form().panel.hscrFade);
    ASSERT_TRUE(fade->focusPolicy() & Qt::TabFocus);
    fade->setFocus();
    const int before = fade->value();
    // Left lowers by 1, Page Down by largeChange and Right raises by 1, so before - 1 - L + 1 =
    // before - L; the values are read from the form, which the widget updates.
    QTest::keyClick(fade, Qt::Key_Left);
    EXPECT_EQ(form().panel.hscrFade.value, before - 1) << "left lowers";
    QTest::keyClick(fade, Qt::Key_PageDown);
    EXPECT_EQ(form().panel.hscrFade.value, before - 1 - form().panel.hscrFade.largeChange);
    QTest::keyClick(fade, Qt::Key_Right);
    EXPECT_EQ(form().panel.hscrFade.value, before - form().panel.hscrFade.largeChange) << "right raises";

    // The logo options are a radio group for the arrow keys.
    auto* first = widget<QRadioButton>(&form().strip.optLOGO[1]);
    first->setFocus();
    // The Right arrow moves the choice from slot 1 to slot 2 and updates both the state and the
    // form.
    QTest::keyClick(first, Qt::Key_Right);
    EXPECT_EQ(state().SelectedLogo, 2);
    EXPECT_TRUE(form().strip.optLOGO[2].value);

    EXPECT_EQ(window->menus().action(form().menus.mnuOpenLogoFile)->shortcut(), QKeySequence::Open);
    EXPECT_EQ(window->menus().action(form().menus.mnuExit)->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Q")));
    // TAKE must have no shortcut key.
    EXPECT_TRUE(widget<QAbstractButton>(&form().panel.optTAKE)->shortcut().isEmpty());
}

TEST_F(WindowLayout, StatusBarNamesTheLinkAndTheDevice) {
    // Port n is shown as ttyS(n - 1), so port 1 reads /dev/ttyS0.
    window->setPortNames([](int port) { return QStringLiteral("/dev/ttyS%1").arg(port - 1); });
    vistrel().link().replyArrived();
    window->render();
    EXPECT_EQ(window->status().linkText(), QStringLiteral("/dev/ttyS0 \u2014 ready"));
    // The firmware is the device's own word while the link holds, and marked once it no longer does.
    vistrel().deviceEvents().ParseReply("DO001D 2.1\r");
    EXPECT_EQ(window->status().deviceText(), QStringLiteral("RORU (DIRU001D), firmware DO001D 2.1"))
        << "the model named once, with its designation and firmware";
    // Twenty seconds of silence, then a closed port with its reason, each change the link text;
    // after closing, the firmware is marked not current.
    vistrel().link().silent(20);
    EXPECT_EQ(window->status().linkText(), QStringLiteral("/dev/ttyS0 \u2014 no reply for 20 s"));
    vistrel().link().portClosed({QStringLiteral("Permission denied")});
    EXPECT_EQ(window->status().linkText(), QStringLiteral("/dev/ttyS0 \u2014 closed: Permission denied"));
    EXPECT_EQ(window->status().deviceText(),
              QStringLiteral("RORU (DIRU001D), firmware DO001D 2.1 (not current)"));
}

TEST_F(WindowLayout, ALongMessageDoesNotWidenTheWindow) {
    // The message claims room up to a line's worth: any longer one claims no more.
    vistrel().ShowError(QString(120, QLatin1Char('x')), QStringLiteral("Note!"));
    window->render();
    test::runPendingEvents();
    const int before = window->status().minimumSizeHint().width();
    const int width = window->width();
    vistrel().ShowError(QString(600, QLatin1Char('x')), QStringLiteral("Note!"));
    window->render();
    test::runPendingEvents();
    EXPECT_EQ(window->status().minimumSizeHint().width(), before);
    EXPECT_EQ(window->width(), width);
    EXPECT_LE(window->frameGeometry().width(), screenRoom().width());
    auto* message = window->findChild<QToolButton*>(QStringLiteral("statusMessage"));
    ASSERT_NE(message, nullptr);
    // The visible text ends in the ellipsis U+2026, while the tooltip keeps all 600 characters.
    EXPECT_TRUE(message->text().endsWith(QChar(0x2026))) << "cut with an ellipsis";
    EXPECT_TRUE(message->toolTip().contains(QString(600, QLatin1Char('x')))) << "whole in the tooltip";
}

TEST_F(WindowLayout, StatusBarCountsDownToTheSchedulersNextTake) {
    auto* scheduler = window->findChild<ui::ElidedLabel*>(QStringLiteral("statusScheduler"));
    ASSERT_NE(scheduler, nullptr);
    // With the scheduler stopped, the label says so instead of counting down.
    state().SchedulerRunning = false;
    window->status().render();
    EXPECT_EQ(scheduler->fullText(), QStringLiteral("Scheduler off"));

    const QDateTime now = time.now();
    ScheduleEntry& entry = vistrel().schedule()[2];
    entry = ScheduleEntry{};
    const QTime inAnHour = now.time().addSecs(3600);
    // Steps of 15 seconds from midnight: an hour from now at 11:20 gives (11 * 3600 + 20 * 60) /
    // 15 + 1 = 2721.
    entry.Start = (inAnHour.hour() * 3600 + inAnHour.minute() * 60) / 15 + 1; // the next whole step after it
    // The entry ends 40 steps after it starts, shows logo 3 on the day mask set below, and the
    // scheduler is then started.
    entry.End = entry.Start + 40;
    entry.TOn = 4;
    entry.Repeat = 40;
    entry.Logo = 3;
    entry.setDayMask(0x7F);
    state().SchedulerRunning = true;
    window->status().render();
    EXPECT_TRUE(scheduler->fullText().startsWith(QStringLiteral("Next: logo 3 ON ")))
        << scheduler->fullText().toStdString();
    // The countdown to the entry is expected to read about one hour.
    EXPECT_TRUE(scheduler->fullText().contains(QStringLiteral(" in 1:0")))
        << scheduler->fullText().toStdString();
}

TEST_F(WindowLayout, StatusBarWarnsWhenTheDeviceIsNotTheSelectedModel) {
    auto* warning = window->findChild<QLabel*>(QStringLiteral("statusIdentityWarning"));
    ASSERT_NE(warning, nullptr);
    // The device's identity arrives on port 16; the program follows it, so no warning shows yet.
    state().ComPortNumber = 16;
    vistrel().deviceEvents().publish(Identity{"DO001D 2.1"});
    window->render();
    EXPECT_FALSE(warning->isVisibleTo(window.get())) << "the program follows the device to the HD model";

    // Choosing the QX-7 model by hand makes the selection differ from the device and shows the
    // warning.
    vistrel().models().mnuSetQXx_Click(7);
    window->render();
    EXPECT_TRUE(warning->isVisibleTo(window.get()));
    EXPECT_EQ(warning->text(), QStringLiteral("The device is the RORU model; QX-7 is selected"));

    state().ComPortNumber = 3; // another port: what the last device said no longer counts
    window->status().render();
    EXPECT_FALSE(warning->isVisibleTo(window.get()));
}

TEST_F(WindowLayout, WindowPlacementIsRememberedInItsOwnGroup) {
    // A snapshot of the whole store, compared key by key after the window hides.
    const QMap<QString, QString> before = store.all();
    window->resize(700, 520);
    window->hide(); // a placement not yet written is written when the window hides
    const QMap<QString, QString> after = store.all();
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value())
            changed << it.key();
    // Only the main window's placement key may change.
    EXPECT_EQ(changed, QStringList{QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Morva\\HDVistrel\\"
                                                  "WindowPlacement\\MainWindow")})
        << "only the window's own key; FormInit stays as it is";
    // A new window reads the placement back, bounded by the room the screen leaves.
    window.reset();
    window = std::make_unique<MainWindow>(vistrel());
    // Within the screen's room, where the screen is smaller than the size remembered (at scale 2).
    EXPECT_EQ(window->size(), QSize(700, 520).boundedTo(screenRoom(window.get())));
}

TEST_F(WindowLayout, TakeTheTallyAndTheTransferStayInViewWithoutScrolling) {
    // A long transfer at the window's first size: nothing the operator must see lies in the scrolling part
    // or outside the window, whatever the scroll bar's position.
    showTransfer();
    window->render();
    test::runPendingEvents();
    auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("clientScroll"));
    ASSERT_NE(scroll, nullptr);
    const QRect visible = window->rect();
    // Checked at both ends of the scroll range, so no scroll position hides these controls.
    for (int position : {scroll->verticalScrollBar()->minimum(), scroll->verticalScrollBar()->maximum()}) {
        scroll->verticalScrollBar()->setValue(position);
        test::runPendingEvents();
        for (const char* name :
             {"optTAKE", "onAirTally", "ProgressBar1", "ProgressBar1Text", "btn_download"}) {
            QWidget* w = window->findChild<QWidget*>(QLatin1String(name));
            ASSERT_NE(w, nullptr) << name;
            EXPECT_TRUE(w->isVisible()) << name;
            // None of these lies inside the scroll area, so scrolling never moves them.
            EXPECT_FALSE(scroll->isAncestorOf(w)) << name << " scrolls";
            EXPECT_TRUE(visible.contains(inWindow(w))) << name << " is cut";
        }
    }
    EXPECT_LE(window->frameGeometry().width(), screenRoom().width());
    EXPECT_LE(window->frameGeometry().height(), screenRoom().height());
}

TEST_F(WindowLayout, ALongLinkTextNeitherWidensTheWindowNorCrowdsOutTheLatestMessage) {
    vistrel().ShowError(QStringLiteral("Image 2 is now erased."), QStringLiteral("Task Done"));
    // A long port name and, below, a 200-character close reason both exceed the room the link text
    // has.
    window->setPortNames(
        [](int) { return QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"); });
    window->render();
    test::runPendingEvents();
    const int width = window->width();
    vistrel().link().portClosed({QString(200, QLatin1Char('e'))});
    window->render();
    test::runPendingEvents();
    EXPECT_EQ(window->width(), width);
    EXPECT_LE(window->frameGeometry().width(), screenRoom().width());
    auto* link = window->findChild<ui::ElidedLabel*>(QStringLiteral("statusLink"));
    // The tooltip holds the whole link text behind a "Link: " prefix.
    EXPECT_EQ(link->toolTip(), QStringLiteral("Link: ") + window->status().linkText())
        << "whole in the tooltip";
    EXPECT_TRUE(link->accessibleName().contains(QStringLiteral("closed")))
        << "a screen reader hears the state";
    auto* message = window->findChild<QToolButton*>(QStringLiteral("statusMessage"));
    EXPECT_TRUE(message->text().contains(QStringLiteral("Task Done: Image 2 is now erased.")))
        << "the message has room first: " << message->text().toStdString();
}

TEST_F(WindowLayout, ClickingTheLatestMessageOpensTheLogAtThatEntry) {
    // Sixty notes, so the newest entry sits far down the list when the log opens.
    for (int i = 1; i <= 60; ++i)
        vistrel().logNote(QStringLiteral("Note"), QStringLiteral("note %1").arg(i));
    window->render();
    QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("statusMessage")), Qt::LeftButton);
    ui::MessageLogWindow& log = window->messageLog();
    ASSERT_TRUE(log.isVisible());
    auto* list = log.findChild<QTreeWidget*>(QStringLiteral("lstMessages"));
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(3), QStringLiteral("note 60"));
    EXPECT_TRUE(list->currentItem()->isSelected());
    // The current item's rectangle overlaps the viewport, so the newest entry was scrolled into
    // view.
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualItemRect(list->currentItem())))
        << "the entry is in view";
}

TEST(ElidedLabelLayout, ACutTextIsCutAgainWhenTheFontChanges) {
    // Given its text before the window's font reached it, a label kept the cut made for the other font and
    // lost its last letters.
    ui::ElidedLabel label;
    label.setElideMode(Qt::ElideMiddle);
    label.setFullText(QStringLiteral("news24.bmp, 3 d"));
    // Half the text's width forces the middle of the text to be cut.
    label.resize(label.fontMetrics().horizontalAdvance(label.fullText()) / 2, 20);
    label.show();
    const QString cut = label.text();
    QFont larger = label.font();
    // A font 1.5 times larger must cut the text again: it differs from the old cut and fits the
    // contents width.
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    label.setFont(larger);
    EXPECT_NE(label.text(), cut);
    EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), label.contentsRect().width())
        << label.text().toStdString();
}

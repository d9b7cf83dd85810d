/*
 * Drives the schedule editor window with real widgets. The ScheduleEditor behind it works on an
 * in-memory table, state, model and settings store, with a scripted operator and virtual time. The
 * fixture sets every entry to an unused row, and open() builds a fresh editor, runs Form_Load,
 * then builds and shows the window. Control arrays are named name_index; tests act on them with
 * QTest and check the widgets, the table and the store. Modal cases open the editor through
 * ScheduleMenu and handle the dialog with a zero-delay timer queued before the opening call.
 */
#include "ui/ScheduleEditorWindow.h"
#include "core/files/WholeFile.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "schedule/ScheduleEditor.h"
#include "schedule/ScheduleFile.h"
#include "schedule/WeekPicture.h"
#include "support/ScheduleEntries.h"
#include "support/ScriptedOperator.h"
#include "ui/FormBinder.h"
#include "ui/QtOperator.h"
#include "ui/WeekTimelineView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hdv;
using hdv::ui::ScheduleEditorWindow;

namespace {

using test::entry;

/// Runs an action on the modal dialog once it is up (the nested event loop delivers the timer).
void whenModalShows(std::function<void(QWidget*)> action) {
    // As in the main-window tests, the timer must be queued before the call that opens the modal
    // dialog, or it runs only after the dialog closes.
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        action(modal);
    });
}

class ScheduleEditorUi : public ::testing::Test {
protected:
    ScheduleEditorUi() {
        // A start of -1 marks a row as unused: it shows as "Off" and is saved as -1, so tests fill
        // only the rows they need.
        for (ScheduleEntry& e : table.entries())
            e = entry(-1, 0, 0, 0, 0, 0);
    }

    ScheduleEditorWindow& open() {
        // The old window is destroyed first because it refers to the editor about to be replaced.
        window.reset();
        // One VirtualTime fills both time arguments, so advancing it moves both.
        editor = std::make_unique<ScheduleEditor>(state, model, table, settings, ask, time, time);
        editor->Form_Load();
        window = std::make_unique<ScheduleEditorWindow>(*editor, links);
        window->show();
        return *window;
    }
    // A missing child records a failure naming it and returns null.
    template <class W> W* child(const QString& name) const {
        W* w = window->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Builds names such as txtStart_0 from a base name and an index.
    template <class W> W* child(const char* name, int index) const {
        return child<W>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index));
    }

    // The clock starts at 9:05:07, which the timer test relies on.
    VirtualTime time{QDateTime(QDate(2026, 1, 5), QTime(9, 5, 7))};
    SharedState state;
    DeviceModel model;
    MemorySettingsStore store;
    Settings settings{store};
    test::ScriptedOperator ask;
    ScheduleTable table;
    std::unique_ptr<ScheduleEditor> editor;
    ui::ScheduleEditorLinks links;
    std::unique_ptr<ScheduleEditorWindow> window; // destroyed before the editor it shows
};

} // namespace

TEST_F(ScheduleEditorUi, WindowIsBuiltFromTheFormWithEveryRowAndHeadingInPlace) {
    // Start 240 shows as 1:00:00 and End 480 as 2:00:00, so one unit is 15 seconds (240 × 15 s =
    // 3600 s). The row uses logo 3 and day mask 0b0000011.
    table[0] = entry(240, 480, 4, 8, 3, 0b0000011);
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("RORU Take Scheduler"));
    EXPECT_EQ(child<QLineEdit>("txtStart", 0)->text(), QStringLiteral("1:00:00 "));
    EXPECT_EQ(child<QLineEdit>("txtEnd", 0)->text(), QStringLiteral("2:00:00 "));
    EXPECT_EQ(child<QLineEdit>("txtLogo", 0)->text(), QStringLiteral("3"));
    // Row 19 still has start -1 and so shows "Off", padded to the same width.
    EXPECT_EQ(child<QLineEdit>("txtStart", 19)->text(), QStringLiteral("Off     "));
    EXPECT_TRUE(child<QLineEdit>("txtLogo", 5)->isReadOnly()) << "the logo changes by presses only";
    // Day buttons are numbered row × 7 + day, and mask bit d marks button d with "x". Row 0's mask
    // 0b0000011 therefore marks buttons 0 and 1 and leaves button 2 blank. Button 139 is the last
    // of 20 rows × 7.
    EXPECT_EQ(child<QPushButton>("Command1", 1)->text(), QStringLiteral("x"));
    EXPECT_EQ(child<QPushButton>("Command1", 2)->text(), QString());
    EXPECT_NE(child<QPushButton>("Command1", 139), nullptr);
    // Option1_20 is an extra hidden button, checked while no visible row is selected.
    EXPECT_TRUE(child<QRadioButton>("Option1", 20)->isHidden());
    EXPECT_TRUE(child<QRadioButton>("Option1", 20)->isChecked());

    const struct {
        int min, max, page;
    } ranges[] = {{-1, 5759, 240}, {0, 480, 20}, {0, 480, 20}, {-1, 5760, 240}};
    for (int k = 0; k < 4; ++k) {
        auto* bar = child<QScrollBar>("VScroll1", k);
        EXPECT_EQ(bar->orientation(), Qt::Vertical);
        EXPECT_EQ(bar->minimum(), ranges[k].min);
        EXPECT_EQ(bar->maximum(), ranges[k].max);
        EXPECT_EQ(bar->pageStep(), ranges[k].page);
        EXPECT_EQ(bar->singleStep(), 1);
    }
    EXPECT_TRUE(child<QScrollBar>(QStringLiteral("HS_Sync_adjust"))->isHidden());
    EXPECT_TRUE(child<QLabel>(QStringLiteral("lblLocked"))->isHidden());

    QStringList headings;
    // The thirteen column headings, joined with spaces.
    for (int w = 0; w < 13; ++w)
        headings << child<QLabel>("Label1", w)->text();
    EXPECT_EQ(headings.join(QLatin1Char(' ')),
              QStringLiteral("START T-ON REPEAT END LOGO S M T W T F S All"));
    EXPECT_EQ(child<QLabel>("Label3", 2)->text(), QStringLiteral("Repeat"));

    // Every control of a row stands apart from its neighbours and inside the window.
    QList<QWidget*> row{child<QRadioButton>("Option1", 7), child<QLineEdit>("txtStart", 7),
                        child<QLineEdit>("txtTON", 7),     child<QLineEdit>("txtOFF", 7),
                        child<QLineEdit>("txtEnd", 7),     child<QLineEdit>("txtLogo", 7),
                        child<QPushButton>("Command2", 7), child<QScrollBar>("VScroll1", 0)};
    for (int d = 0; d < 7; ++d)
        row << child<QPushButton>("Command1", 7 * 7 + d);
    // Maps a control into window coordinates so controls with different parents can be compared.
    const auto inWindow = [](QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); };
    for (qsizetype a = 0; a < row.size(); ++a) {
        EXPECT_TRUE(window->rect().contains(inWindow(row[a]))) << row[a]->objectName().toStdString();
        for (qsizetype b = a + 1; b < row.size(); ++b)
            EXPECT_FALSE(inWindow(row[a]).intersects(inWindow(row[b])))
                << row[a]->objectName().toStdString() << " / " << row[b]->objectName().toStdString();
    }
    // The All buttons of the last two rows must not overlap each other either.
    EXPECT_FALSE(inWindow(child<QPushButton>("Command2", 19))
                     .intersects(inWindow(child<QPushButton>("Command2", 18))));

    // A time typed into a clicked field is taken as the slider would set it once Enter finishes it.
    QLineEdit* ton = child<QLineEdit>("txtTON", 0);
    // Click, focus and select-all make the typed time replace the field's whole text.
    QTest::mouseClick(ton, Qt::LeftButton);
    ton->setFocus();
    ton->selectAll();
    QTest::keyClicks(ton, QStringLiteral("0:01:30"));
    QTest::keyClick(ton, Qt::Key_Return);
    // 0:01:30 is 90 seconds, 6 units of 15. The field is then rewritten in the slider's format,
    // with its trailing space.
    EXPECT_EQ(table[0].TOn, 6);
    EXPECT_EQ(ton->text(), QStringLiteral("0:01:30 "));
}

TEST_F(ScheduleEditorUi, TheRowsScrollUnderTheirHeadingsAndTheKeyboardBringsARowIntoView) {
    ScheduleEditorWindow& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // At minimum size the scroll area must show only part of the table both ways; the asserts
    // check this before any scrolling is tested.
    w.resize(w.minimumSize());
    QApplication::processEvents();
    auto* rows = child<QScrollArea>(QStringLiteral("scheduleRows"));
    ASSERT_GT(rows->verticalScrollBar()->maximum(), 0) << "the window at its smallest shows only some rows";
    ASSERT_GT(rows->horizontalScrollBar()->maximum(), 0) << "and only some columns";
    const auto inWindow = [](QWidget* x) { return QRect(x->mapTo(x->window(), QPoint(0, 0)), x->size()); };
    // Each heading stands over its column's fields wherever the table is scrolled, and above the rows.
    const auto expectHeadingsOverTheirColumns = [&](int row) {
        // Headings 0, 3 and 5 (START, END and S) are paired with the row's txtStart, txtEnd and
        // first day button. Each heading must be centred over its field and sit above the scroll
        // viewport.
        const struct {
            int heading;
            QWidget* field;
        } columns[] = {{0, child<QLineEdit>("txtStart", row)},
                       {3, child<QLineEdit>("txtEnd", row)},
                       {5, child<QPushButton>("Command1", row * 7)}};
        for (const auto& column : columns) {
            QLabel* heading = child<QLabel>("Label1", column.heading);
            EXPECT_EQ(inWindow(heading).center().x(), inWindow(column.field).center().x())
                << heading->text().toStdString() << " at row " << row;
            EXPECT_LE(inWindow(heading).bottom(), inWindow(rows->viewport()).top());
        }
    };
    expectHeadingsOverTheirColumns(0);
    // Tab from the last day of the last row to its "All": the table scrolls to show it.
    QPushButton* lastDay = child<QPushButton>("Command1", 139);
    // Tab from the last day button of row 19 moves to that row's All button. The scroll area must
    // scroll both down and right to bring it into view.
    lastDay->setFocus(Qt::TabFocusReason);
    QTest::keyClick(lastDay, Qt::Key_Tab);
    QPushButton* all = child<QPushButton>("Command2", 19);
    ASSERT_EQ(QApplication::focusWidget(), all);
    EXPECT_TRUE(inWindow(rows->viewport()).contains(inWindow(all))) << "the focused control is in view";
    EXPECT_GT(rows->verticalScrollBar()->value(), 0);
    EXPECT_GT(rows->horizontalScrollBar()->value(), 0);
    expectHeadingsOverTheirColumns(19);
}

TEST_F(ScheduleEditorUi, OperatorEditsARowWithTheRealWidgets) {
    // Row 3 has Start 240 (1:00:00), End 480 (2:00:00), logo 0 and no days.
    table[3] = entry(240, 480, 4, 8, 0, 0);
    open();

    // Clicking any field of a row selects it and loads its Start and End into the first and last
    // sliders.
    QTest::mouseClick(child<QLineEdit>("txtOFF", 3), Qt::LeftButton);
    EXPECT_TRUE(child<QRadioButton>("Option1", 3)->isChecked());
    EXPECT_FALSE(child<QRadioButton>("Option1", 20)->isChecked());
    EXPECT_EQ(child<QScrollBar>("VScroll1", 0)->value(), 240);
    EXPECT_EQ(child<QScrollBar>("VScroll1", 3)->value(), 480);

    // A page step on Start (one hour) reaches End, which is pushed one step past it.
    child<QScrollBar>("VScroll1", 0)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // 240 plus a page of 240 gives 480 and reaches End, so End becomes 481, shown as 2:00:15, and
    // End's slider follows.
    EXPECT_EQ(table[3].Start, 480);
    EXPECT_EQ(table[3].End, 481);
    EXPECT_EQ(child<QLineEdit>("txtStart", 3)->text(), QStringLiteral("2:00:00 "));
    EXPECT_EQ(child<QLineEdit>("txtEnd", 3)->text(), QStringLiteral("2:00:15 "));
    EXPECT_EQ(child<QScrollBar>("VScroll1", 3)->value(), 481);

    // A press, then a double click (press, release, double click): three steps on a four-slot model.
    QTest::mouseClick(child<QLineEdit>("txtLogo", 3), Qt::LeftButton);
    // The first press takes the logo from 0 to 1.
    EXPECT_EQ(child<QLineEdit>("txtLogo", 3)->text(), QStringLiteral("1"));
    QTest::mouseClick(child<QLineEdit>("txtLogo", 3), Qt::LeftButton);
    QTest::mouseDClick(child<QLineEdit>("txtLogo", 3), Qt::LeftButton);
    EXPECT_EQ(table[3].Logo, 3);
    EXPECT_EQ(child<QLineEdit>("txtLogo", 3)->text(), QStringLiteral("3"));

    // Button 3 × 7 + 6 is day 6 of row 3, mask bit 64. All then sets every bit (127) and its
    // caption becomes ".".
    QTest::mouseClick(child<QPushButton>("Command1", 3 * 7 + 6), Qt::LeftButton);
    EXPECT_EQ(child<QPushButton>("Command1", 3 * 7 + 6)->text(), QStringLiteral("x"));
    EXPECT_EQ(table[3].dayMask(), 64);
    QTest::mouseClick(child<QPushButton>("Command2", 3), Qt::LeftButton);
    EXPECT_EQ(child<QPushButton>("Command2", 3)->text(), QStringLiteral("."));
    EXPECT_EQ(table[3].dayMask(), 127);

    // cmdButtons_1 saves the table. S_Start and S_Days list the 20 rows with a comma after each:
    // rows 0 to 2 unused, row 3's values, then the 16 unused rows.
    QTest::mouseClick(child<QPushButton>("cmdButtons", 1), Qt::LeftButton);
    EXPECT_EQ(store.value(QStringLiteral("S_Start")),
              QStringLiteral("-1,-1,-1,480,") + QStringLiteral("-1,").repeated(16));
    EXPECT_EQ(store.value(QStringLiteral("S_Days")),
              QStringLiteral("0,0,0,127,") + QStringLiteral("0,").repeated(16));
}

TEST_F(ScheduleEditorUi, KeyboardAloneEditsARow) {
    table[3] = entry(240, 480, 4, 8, 0, 0);
    open();
    window->activateWindow();
    // Keys reach the focus widget only in the active window, so the test waits for activation
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // The arrow keys move the selection between rows; Tab runs along the row.
    child<QRadioButton>("Option1", 2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(child<QRadioButton>("Option1", 3)->isChecked());
    EXPECT_EQ(child<QScrollBar>("VScroll1", 1)->value(), 4) << "the sliders show the selected row";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // From the radio, Tab goes to the row's logo field, then to the row's first day button.
    ASSERT_EQ(QApplication::focusWidget(), child<QLineEdit>("txtLogo", 3));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(table[3].Logo, 1) << "Space advances the logo as a press does";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), child<QPushButton>("Command1", 3 * 7));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Space on day 0 of row 3 sets mask bit 1.
    EXPECT_EQ(table[3].dayMask(), 1);

    child<QScrollBar>("VScroll1", 1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Down on the T-ON slider adds one unit: 4 becomes 5, which is 75 seconds and shows as
    // 0:01:15.
    EXPECT_EQ(table[3].TOn, 5);
    EXPECT_EQ(child<QLineEdit>("txtTON", 3)->text(), QStringLiteral("0:01:15 "));
}

TEST_F(ScheduleEditorUi, TimerShowsTheClockAndAutoScanPaintsConflictsOnTheButtons) {
    // Rows 0 and 1 both run all day. Row 0 has only Monday's bit and row 1 has no day, so there is
    // no conflict yet.
    table[0] = entry(0, 5760, 4, 8, 1, 0b0000010);
    table[1] = entry(0, 5760, 4, 8, 2, 0);
    open();
    auto* scan = child<QPushButton>(QStringLiteral("cmdScan"));
    EXPECT_TRUE(scan->isEnabled());
    auto* autoScan = child<QCheckBox>(QStringLiteral("chkAutoScan"));
    QTest::mouseClick(autoScan, Qt::LeftButton, {}, QPoint(8, autoScan->height() / 2)); // on its box
    // Turning auto-scan on disables the manual scan button and stores AutoScan as 1.
    EXPECT_FALSE(scan->isEnabled());
    EXPECT_EQ(store.value(QStringLiteral("AutoScan")), QStringLiteral("1"));

    table[1].setDayMask(0b0000010); // a conflict on Monday that only a scan can show
    // After 2000 ms the clock reads 9:05:09, but no scan has painted yet. Another 500 ms brings
    // the scan, which colours row 1's Monday button (7 + 1) 255,128,128 and row 1's logo text red.
    time.advance(2000);
    EXPECT_EQ(child<QLabel>(QStringLiteral("lblCurrentTime"))->text(), QStringLiteral("9:05:09"));
    auto* monday = child<QPushButton>("Command1", 7 + 1);
    EXPECT_NE(monday->palette().color(QPalette::Button), QColor(255, 128, 128));
    time.advance(500);
    EXPECT_EQ(monday->palette().color(QPalette::Button), QColor(255, 128, 128));
    EXPECT_EQ(child<QLineEdit>("txtLogo", 1)->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(child<QCheckBox>(QStringLiteral("chkAutoScan"))->palette().color(QPalette::WindowText),
              QColor(255, 255, 255));

    // The take scheduler's colours reach the open window without an operator event.
    editor->setRowColours(0, colours::Rgb(255, 255, 0), colours::WindowBackground);
    // setRowColours is called directly on the editor and must reach the row's field palette.
    EXPECT_EQ(child<QLineEdit>("txtTON", 0)->palette().color(QPalette::Base), QColor(255, 255, 0));
}

TEST_F(ScheduleEditorUi, LockedEditorDisablesTheEditingWidgetsOnly) {
    // Locked, with the sync slider shown: the editing controls are disabled, while the All
    // buttons, cmdButtons_0 and auto-scan stay usable.
    state.ScheduleLocked = true;
    state.SyncSliderShown = true;
    open();
    EXPECT_FALSE(child<QLineEdit>("txtStart", 0)->isEnabled());
    EXPECT_FALSE(child<QLineEdit>("txtLogo", 19)->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Command1", 70)->isEnabled());
    EXPECT_FALSE(child<QRadioButton>("Option1", 4)->isEnabled());
    EXPECT_FALSE(child<QScrollBar>("VScroll1", 2)->isEnabled());
    EXPECT_FALSE(child<QPushButton>("cmdButtons", 1)->isEnabled());
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("cmdScan"))->isEnabled());
    EXPECT_TRUE(child<QLabel>(QStringLiteral("lblLocked"))->isVisible());
    EXPECT_TRUE(child<QPushButton>("Command2", 4)->isEnabled());
    EXPECT_TRUE(child<QPushButton>("cmdButtons", 0)->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(QStringLiteral("chkAutoScan"))->isEnabled());

    auto* sync = child<QScrollBar>(QStringLiteral("HS_Sync_adjust"));
    EXPECT_TRUE(sync->isVisible());
    // A page step down on the sync slider makes SyncAdjust 3, labelled "3 sec Fast".
    sync->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(child<QLabel>(QStringLiteral("Lbl_tim_adj"))->text(), QStringLiteral("3 sec Fast"));
    EXPECT_EQ(state.SyncAdjust, 3);
}

TEST_F(ScheduleEditorUi, ModalEditorClosesByExitFileExitOrCloseBoxButNotByEscape) {
    MainForm main = DesignMainForm();
    QWidget parent;
    // The menu opens the editor through this callback, which shows it modally under parent.
    ScheduleMenu menu(
        state, model, ScheduleMenu::FormParts{main.menus, main.window, main.link.lblUpLoadStatus}, settings,
        table, ask, time, time, [&parent](ScheduleEditor& e) { ui::ShowScheduleEditor(e, {}, &parent); });
    // The three ways are cmdButtons_0, the window's own Exit action and the close box.
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* m) {
            QTest::mouseClick(m->findChild<QPushButton*>(QStringLiteral("cmdButtons_0")), Qt::LeftButton);
        },
        [](QWidget* m) { m->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger(); },
        [](QWidget* m) { m->close(); },
    };
    // For each way, the queued action checks that the editor is marked open and that Escape leaves
    // it up, then closes it. When mnuScheduleEdit_Click returns, the open flag is cleared and no
    // modal dialog remains.
    for (const auto& close : ways) {
        bool wasOpen = false;
        whenModalShows([&](QWidget* modal) {
            wasOpen = state.ScheduleEditorOpen;
            EXPECT_EQ(modal->windowTitle(), QStringLiteral("RORU Take Scheduler"));
            EXPECT_EQ(modal->parentWidget(), &parent);
            QTest::keyClick(modal, Qt::Key_Escape);
            EXPECT_TRUE(modal->isVisible()) << "Escape leaves the editor open";
            close(modal);
        });
        menu.mnuScheduleEdit_Click(0);
        EXPECT_TRUE(wasOpen);
        EXPECT_FALSE(state.ScheduleEditorOpen);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(ScheduleEditorUi, HelpAndAboutOpenWhatTheProgramConnected) {
    open();
    // With no links set, Help and About are disabled.
    EXPECT_FALSE(window->helpAction()->isEnabled()) << "nothing connected: nothing offered";
    EXPECT_FALSE(window->aboutAction()->isEnabled());

    QList<QWidget*> helpParents;
    int abouts = 0;
    // The links are set first and the window is rebuilt over them. Help must receive the window as
    // its parent, and the editor stays open afterwards.
    links.openHelp = [&](QWidget* parent) { helpParents << parent; };
    links.openAbout = [&](QWidget*) { ++abouts; };
    open();
    ASSERT_TRUE(window->helpAction()->isEnabled());
    window->helpAction()->trigger();
    window->aboutAction()->trigger();
    EXPECT_EQ(helpParents, QList<QWidget*>{window.get()});
    EXPECT_EQ(abouts, 1);
    EXPECT_FALSE(editor->closed());
}

// The week picture under the rows: a click on an on-phase selects its row; moving a slider redraws it at
// once with the entry's new times; a click beside the phases, or on a row the lock has disabled, selects
// nothing.
TEST_F(ScheduleEditorUi, WeekTimelineFollowsTheSlidersAndSelectsByClick) {
    constexpr int monday = 2;
    // Mask 2 is Monday's bit. In 15-second units, 2400 to 2880 is 10:00 to 12:00 and 3360 to 3600
    // is 14:00 to 15:00; 480 units is two hours.
    table[4] = entry(2400, 2880, 480, 480, 2, monday); // 10:00 to 12:00
    table[7] = entry(3360, 3600, 480, 480, 3, monday); // 14:00 to 15:00
    ScheduleEditorWindow& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* view = child<ui::WeekTimelineView>(QStringLiteral("weekTimeline"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    ASSERT_GE(view->height(), view->minimumSizeHint().height());
    const QRectF area(view->rect());
    const auto layout = [&] { return WeekPictureLayout::of(area, view->plan()); };
    // Lanes exist only for rows with entries, so lane 0 is row 4 and lane 1 is row 7.
    ASSERT_EQ(layout().lanes, (std::vector<int>{4, 7}));
    // x comes from the time of day in seconds; y is the centre of the lane's rectangle for first
    // argument 1.
    const auto point = [&](int lane, int hour, int minute) {
        const WeekPictureLayout l = layout();
        return QPointF(l.xOf(hour * 3600 + minute * 60), l.laneRect(1, lane).center().y()).toPoint();
    };
    const auto colourAt = [&](const QPoint& at) {
        // The point is scaled by the grab's device pixel ratio, so the colour is read at the same
        // spot on high-density screens.
        const QImage image = view->grab().toImage();
        return image.pixelColor((QPointF(at) * image.devicePixelRatio()).toPoint());
    };

    // 14:20 in lane 1 falls inside row 7's 14:00 to 15:00 and selects it. In lane 0, 14:20 is past
    // row 4's 12:00 end, so the selection does not change.
    QTest::mouseClick(view, Qt::LeftButton, {}, point(1, 14, 20));
    EXPECT_EQ(editor->selectedRow(), 7);
    EXPECT_TRUE(child<QRadioButton>("Option1", 7)->isChecked());
    QTest::mouseClick(view, Qt::LeftButton, {}, point(0, 14, 20)); // entry 5's lane, where it is off
    EXPECT_EQ(editor->selectedRow(), 7);

    // 13:15 lies before row 7's start. Moving Start to 3120 (13:00) must paint logo 3's colour
    // there at once.
    EXPECT_NE(colourAt(point(1, 13, 15)), LogoColour(3));
    child<QScrollBar>("VScroll1", 0)->setValue(3120); // Start 13:00
    ASSERT_EQ(table[7].Start, 3120);
    EXPECT_EQ(colourAt(point(1, 13, 15)), LogoColour(3));

    QTest::mouseClick(view, Qt::LeftButton, {}, point(0, 10, 30));
    EXPECT_EQ(editor->selectedRow(), 4);
    EXPECT_TRUE(child<QRadioButton>("Option1", 4)->isChecked());

    // A locked schedule is a viewer: its rows cannot be selected, not from the picture either.
    state.ScheduleLocked = true;
    open();
    view = child<ui::WeekTimelineView>(QStringLiteral("weekTimeline"));
    QTest::mouseClick(view, Qt::LeftButton, {}, point(1, 14, 20));
    EXPECT_EQ(editor->selectedRow(), ScheduleEditorForm::kNoRow);
}

TEST_F(ScheduleEditorUi, FileMenuImportRefreshesTheRowsAndIsOffWhileLocked) {
    QTemporaryDir dir;
    // The file holds the table with row 2 filled. Import asks the operator for the path, refreshes
    // the row's widgets and stores the logo column as S_Logo.
    const QString path = dir.filePath(QStringLiteral("week.json"));
    ScheduleTable incoming = table;
    incoming[2] = entry(240, 480, 4, 8, 3, 0b0000011);
    QString error;
    ASSERT_TRUE(WriteWholeFile(path, ScheduleToJson(incoming, 0), error));

    open();
    ASSERT_TRUE(window->importAction()->isEnabled());
    ask.fileAnswers = {path};
    window->importAction()->trigger();
    EXPECT_EQ(child<QLineEdit>("txtStart", 2)->text(), QStringLiteral("1:00:00 "));
    EXPECT_EQ(child<QPushButton>("Command1", 2 * 7 + 1)->text(), QStringLiteral("x"));
    EXPECT_EQ(store.value(QStringLiteral("S_Logo")), incoming.columns()[4]);

    // Locked, import is disabled while export stays available.
    state.ScheduleLocked = true;
    open();
    EXPECT_FALSE(window->importAction()->isEnabled());
    EXPECT_TRUE(window->exportAction()->isEnabled());
}

TEST_F(ScheduleEditorUi, ARestoreOfferedAtOpeningPutsTheUnsavedEditsIntoTheRows) {
    QTemporaryDir dir;
    // A kept file of unsaved edits fills row 2. Opening the editor offers to restore it through
    // the real QtOperator; the queued action records the question and presses OK.
    const QString kept = dir.filePath(QStringLiteral("unsaved-schedule.json"));
    ScheduleTable unsaved = table;
    unsaved[2] = entry(240, 480, 4, 8, 2, 0b0000100);
    QString error;
    ASSERT_TRUE(WriteWholeFile(kept, ScheduleToJson(unsaved, 0), error));

    ui::QtOperator dialogs;
    MenuBarForm menus;
    WindowState mainWindow;
    Label status;
    QString question;
    bool shown = false;
    ScheduleMenu menu(
        state, model, {menus, mainWindow, status}, settings, table, dialogs, time, time,
        [&](ScheduleEditor& opened) {
            // The callback checks that the row widgets already show the restored entry, then drops
            // the window before returning.
            window = std::make_unique<ScheduleEditorWindow>(opened, links);
            window->show();
            shown = true;
            EXPECT_EQ(child<QLineEdit>("txtStart", 2)->text(), QStringLiteral("1:00:00 "));
            EXPECT_EQ(child<QLineEdit>("txtLogo", 2)->text(), QStringLiteral("2"));
            EXPECT_EQ(child<QPushButton>("Command1", 2 * 7 + 2)->text(), QStringLiteral("x"));
            window.reset();
        },
        kept);
    whenModalShows([&question](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        question = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    menu.mnuScheduleEdit_Click(0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(question.contains(QStringLiteral("not saved"))) << question.toStdString();
    // After OK, the shared table holds the restored row 2.
    EXPECT_EQ(table[2].Logo, 2);
}

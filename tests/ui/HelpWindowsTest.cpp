/*
 * Drives the help-related windows through Qt: the About dialog and its system-information button,
 * the report for a missing user guide, a diagnostics menu item, the logo slot chooser and the
 * schedule help window. The HelpWindows fixture sets up a present port 1 and a stored model before
 * start(), builds a MainWindow over the running program, then clears the port's written bytes, so
 * each test sees only what its own action sends. Modal dialogs are handled with whenModalShows,
 * which queues a zero-delay timer before the call that opens the dialog, because that call blocks
 * in the dialog's event loop until it closes.
 */
#include "control/HelpMenu.h"
#include "support/ProgramFixture.h"
#include "ui/AboutWindow.h"
#include "ui/MainWindow.h"
#include "ui/MenuBinder.h"
#include "ui/ScheduleHelpWindow.h"
#include "ui/SlotChooser.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;
using namespace hdv::ui;

namespace {

/// Runs an action on the modal dialog once it is up (the nested event loop delivers the timer).
void whenModalShows(std::function<void(QWidget*)> action) {
    // The zero timer fires inside the nested event loop the modal dialog starts. It must therefore
    // be queued before the triggering call; queued after it, it would only run once the dialog had
    // already closed.
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        // ASSERT only returns from this lambda, so with no modal dialog up the failure is recorded
        // and the action is skipped.
        ASSERT_NE(modal, nullptr);
        action(modal);
    });
}

class HelpWindows : public ::testing::Test, protected ProgramFixture {
protected:
    // With stored ComPort 1 and port 1 present, start() opens the port. clearWritten then drops
    // the start-up traffic so tests compare only their own bytes.
    void open(const QString& model = QStringLiteral("5")) {
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        store.set(QStringLiteral("QX_Model"), model);
        start();
        window = std::make_unique<MainWindow>(vistrel());
        port.clearWritten();
    }
    QAction* action(const MenuItem& item) const { return window->menus().action(item); }

    // As a member of the derived test class, the window is destroyed before the ProgramFixture
    // base whose program it shows.
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(HelpWindows, AboutShowsTheVersionAndStartsTheSystemInformationToolWhenInstalled) {
    open();
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    // The only searched folder is empty at first, so the first About finds no tool and keeps
    // cmdSysInfo hidden.
    vistrel().help().setToolSearchPaths({tools.path()});
    whenModalShows([](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), QStringLiteral("frmAbout"));
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("About HDVistrel"));
        EXPECT_EQ(modal->findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
                  QStringLiteral("Version " HDV_VERSION));
        EXPECT_FALSE(modal->findChild<QPushButton*>(QStringLiteral("cmdSysInfo"))->isVisible());
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    action(form().menus.mnuAbout)->trigger();
    // trigger returns only after the dialog's event loop ends, so once OK is clicked no modal
    // dialog remains.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // An empty file with owner-execute permission, named as the first SystemInfoTools entry, is
    // placed in the searched folder. The second About must show the button, and a click must
    // record exactly one started program: the tool path with no arguments.
    const QString tool = QDir(tools.path()).filePath(HelpMenu::SystemInfoTools().first());
    QFile file(tool);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    whenModalShows([](QWidget* modal) {
        auto* sysInfo = modal->findChild<QPushButton*>(QStringLiteral("cmdSysInfo"));
        ASSERT_TRUE(sysInfo->isVisible());
        QTest::mouseClick(sysInfo, Qt::LeftButton);
        // Closing the dialog ends its event loop, so the trigger below returns.
        modal->close();
    });
    action(form().menus.mnuAbout)->trigger();
    EXPECT_EQ(ask.startedPrograms, QList<QStringList>{{tool}});
}

TEST_F(HelpWindows, UserGuideMissingFromTheProgramFolderIsReportedInTheErrorFrame) {
    open();
    QTemporaryDir folder;
    // The program folder is an empty temporary folder, so the guide is not found: nothing is
    // opened and the error frame names the file.
    vistrel().help().setProgramFolder(folder.path());
    action(form().menus.mnuUserGuide)->trigger();
    EXPECT_TRUE(ask.openedDocuments.isEmpty());
    auto* frame = window->findChild<QGroupBox*>(QStringLiteral("frameError"));
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isHidden());
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("lblErrMsg"))
                    ->text()
                    .contains(QStringLiteral("RORU-Manual.pdf")));
}

TEST_F(HelpWindows, DiagMenuItemsRunFromTheMenuBar) {
    open();
    // The scripted operator answers the fade-rate question with 0; the test checks the question
    // text and the exact bytes written.
    ask.dataAnswers = {QStringLiteral("0")};
    // Triggering the menu action checks the wiring from the menu bar down to the core, not just
    // the core handler.
    action(form().menus.mnuDiagSub[3])->trigger();
    EXPECT_EQ(port.written(), QByteArray("AFR\x63    "));
    EXPECT_EQ(ask.dataQuestions, QStringList{QStringLiteral("Enter a Fade Rate (0-99)")});
}

TEST_F(HelpWindows, SlotChooserSetsTheCurrentSlotAsTheStripDoesAndOffersOnlyTheModelsSlots) {
    // Model 3 has three slots, so slot button 3 is enabled and slot button 4 is disabled.
    open(QStringLiteral("3"));
    SlotChooser chooser(vistrel());
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Select Logo Storage Bin"));
    EXPECT_TRUE(chooser.optLOGO[state().SelectedLogo]->isChecked());
    EXPECT_TRUE(chooser.optLOGO[3]->isEnabled());
    EXPECT_FALSE(chooser.optLOGO[4]->isEnabled()) << "a QX-3 has three slots";

    // A click on slot 2 takes the same path as the strip's slot buttons: SelectedLogo, the strip
    // option and the port command all change. The chooser then updates its own buttons so only
    // slot 2 stays checked.
    QTest::mouseClick(chooser.optLOGO[2], Qt::LeftButton);
    EXPECT_EQ(state().SelectedLogo, 2);
    EXPECT_TRUE(form().strip.optLOGO[2].value);
    EXPECT_EQ(port.written(), QByteArray("AJ02    "));
    EXPECT_TRUE(chooser.optLOGO[2]->isChecked());
    EXPECT_FALSE(chooser.optLOGO[1]->isChecked());
}

// Plain TEST with no program: the help window needs only a parent widget.
TEST(ScheduleHelp, OpensOnceBesideTheEditorWithATabPerPartOfTheEditor) {
    QWidget editor;
    ScheduleHelpWindow* help = ScheduleHelpWindow::open(&editor);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    QStringList titles;
    for (int i = 0; i < help->tabs->count(); ++i) {
        titles << help->tabs->tabText(i);
        auto* text = qobject_cast<QTextBrowser*>(help->tabs->widget(i));
        ASSERT_NE(text, nullptr);
        // Each tab must be a text browser holding more than 100 characters; a failure reports the
        // tab's title.
        EXPECT_GT(text->toPlainText().size(), 100) << titles.last().toStdString();
    }
    EXPECT_EQ(titles, (QStringList{"Entries", "Sliders", "Logo", "Days", "Conflicts", "Save and Lock"}));
    // Asking again for the same editor must return the same pointer, not build a second window.
    EXPECT_EQ(ScheduleHelpWindow::open(&editor), help) << "asked again, the open window comes forward";
    // A QPointer turns null when its object is deleted, which is how the test sees that closing
    // frees the window.
    const QPointer<ScheduleHelpWindow> closing(help);
    QTest::mouseClick(help->findChild<QPushButton*>(QStringLiteral("cmdClose")), Qt::LeftButton);
    // A deletion scheduled as a deferred-delete event only happens when such events are delivered,
    // so they are delivered here before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull()) << "closing frees it";
}

/*
 * Checks the small standalone dialogs and helpers of the user interface. The data-entry dialog is
 * driven directly and through QtOperator, which maps every dismissal to no answer. The splash
 * window closes on a click or by its own timer. The shell starts programs with an argument list.
 * The open-dialog start path falls back to the file's folder or to nothing. The built program
 * answers --help and --version with no display. Dialog actions are queued with whenModalShows
 * before exec, because exec blocks in a nested event loop and the zero-delay timer only fires
 * inside it.
 */
#include "ui/EnterDataDialog.h"
#include "ui/QtOperator.h"
#include "ui/SplashWindow.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hdv::ui;

namespace {

/// Runs an action on the modal dialog once it is up (the nested event loop delivers the timer).
void whenModalShows(std::function<void(QWidget*)> action) {
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        action(modal);
    });
}

} // namespace

TEST(EnterData, AsksTheQuestionAndReturnsTheTypedTextOnEnterOrOk) {
    // The constructor's text becomes the question label, while the window title is fixed.
    EnterDataDialog dialog(QStringLiteral("Enter the ID number"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Additional Data Needed"));
    EXPECT_EQ(dialog.LblQuestion->text(), QStringLiteral("Enter the ID number"));

    whenModalShows([](QWidget* modal) {
        auto* input = modal->findChild<QLineEdit*>(QStringLiteral("txtInput"));
        QTest::keyClicks(input, QStringLiteral("42"));
        // Return in the field accepts the dialog, just as OK does.
        QTest::keyClick(input, Qt::Key_Return);
    });
    dialog.exec();
    EXPECT_EQ(dialog.answer(), QStringLiteral("42"));

    // A fresh dialog is used so the first answer cannot leak into the second.
    EnterDataDialog second(QStringLiteral("?"));
    whenModalShows([](QWidget* modal) {
        QTest::keyClicks(modal->findChild<QLineEdit*>(QStringLiteral("txtInput")), QStringLiteral("7"));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("btn_OK")), Qt::LeftButton);
    });
    second.exec();
    EXPECT_EQ(second.answer(), QStringLiteral("7"));
}

TEST(EnterData, CancelEscapeAndTheCloseBoxGiveNoAnswer) {
    const std::function<void(QWidget*)> dismissals[] = {
        [](QWidget* m) {
            QTest::mouseClick(m->findChild<QPushButton*>(QStringLiteral("btn_Cancel")), Qt::LeftButton);
        },
        [](QWidget* m) {
            QTest::keyClick(m->findChild<QLineEdit*>(QStringLiteral("txtInput")), Qt::Key_Escape);
        },
        [](QWidget* m) { m->close(); },
    };
    // Each dismissal gets its own QtOperator, and text is typed first, so a dismissal that
    // returned the typed text would fail.
    for (const auto& dismiss : dismissals) {
        QtOperator ask;
        whenModalShows([dismiss](QWidget* modal) {
            QTest::keyClicks(modal->findChild<QLineEdit*>(QStringLiteral("txtInput")),
                             QStringLiteral("typed"));
            dismiss(modal);
        });
        // enterData returns an empty optional on every dismissal, not the text left in the field.
        EXPECT_EQ(ask.enterData(QStringLiteral("Enter a colour")), std::nullopt);
    }
}

TEST(Splash, ShowsNameAndVersionAndClosesOnClickOrByItself) {
    // A one-minute timeout is long enough that only the click can close this splash before exec
    // returns.
    SplashWindow clicked(nullptr, 60 * 1000);
    EXPECT_EQ(clicked.findChild<QLabel*>(QStringLiteral("lblProductName"))->text(),
              QStringLiteral("HDVistrel"));
    EXPECT_EQ(clicked.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
              QStringLiteral("Version " HDV_VERSION));
    whenModalShows([](QWidget* modal) { QTest::mouseClick(modal, Qt::LeftButton); });
    EXPECT_EQ(clicked.exec(), QDialog::Accepted);

    // With a zero timeout, exec returns Accepted without any input.
    SplashWindow timed(nullptr, 0);
    EXPECT_EQ(timed.exec(), QDialog::Accepted) << "returns when its own timer runs out";
}

TEST(Shell, StartsProgramsWithAnArgumentListAndReportsFailure) {
    QtShell shell;
    // The argument containing spaces is passed as one list element, so it reaches the program
    // unsplit.
    EXPECT_TRUE(shell.startProgram(QStringLiteral("/bin/true"), {QStringLiteral("an argument with spaces")}));
    // A program that cannot be started makes startProgram return false.
    EXPECT_FALSE(shell.startProgram(QStringLiteral("/nonexistent/paint-program"), {}));
}

TEST(EnterData, TheFieldHoldsTheCurrentValueSelectedSoOkKeepsItAndTypingReplacesIt) {
    const struct {
        const char* name;
        std::function<void(QLineEdit*)> act;
        QString answer;
    } cases[] = {
        {"OK at once", [](QLineEdit* input) { QTest::keyClick(input, Qt::Key_Return); }, "3,0,2"},
        {"typed over",
         [](QLineEdit* input) {
             QTest::keyClicks(input, QStringLiteral("4,0,1"));
             QTest::keyClick(input, Qt::Key_Return);
         },
         "4,0,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QtOperator ask;
        QString shown;
        // Capturing by reference is safe here because enterData does not return until the timer's
        // lambda has run inside its modal loop.
        whenModalShows([&c, &shown](QWidget* modal) {
            auto* input = modal->findChild<QLineEdit*>(QStringLiteral("txtInput"));
            // The field's text is recorded before typing, to show that the default passed to
            // enterData is prefilled.
            shown = input->text();
            c.act(input);
        });
        // The second argument is the current value, prefilled and selected, so Return keeps it and
        // typing replaces it whole.
        EXPECT_EQ(ask.enterData(QStringLiteral("Enter The spring rule"), QStringLiteral("3,0,2")), c.answer);
        EXPECT_EQ(shown, QStringLiteral("3,0,2"));
    }
}

TEST(OpenDialog, StartsAtTheStoredFileOrItsFolder) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("station.bmp"));
    // Opening the file for writing is only done to create it, empty, so that it exists.
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_EQ(OpenDialogStart(file), file);
    // Cases: an existing file is returned unchanged, a missing file in an existing folder gives
    // that folder, and a missing folder or an empty path gives an empty string.
    EXPECT_EQ(OpenDialogStart(dir.filePath(QStringLiteral("gone.bmp"))), dir.path())
        << "a file that has gone leaves the dialog in its folder";
    EXPECT_EQ(OpenDialogStart(QStringLiteral("/no/such/folder/x.bmp")), QString());
    EXPECT_EQ(OpenDialogStart(QString()), QString());
}

TEST(CommandLine, HelpAndVersionWorkWithoutADisplay) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With no display variables and the X11 platform forced, any attempt to open a window
        // would fail, so a clean exit shows both options finish before the GUI starts.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(HDV_PROGRAM_PATH), {QString::fromLatin1(option)});
        // The 20-second wait bounds a program that hangs instead of exiting.
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        // Each option must print something to standard output.
        EXPECT_FALSE(program.readAllStandardOutput().isEmpty());
    }
}

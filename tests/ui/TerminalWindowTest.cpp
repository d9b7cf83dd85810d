/*
 * Checks the terminal window built over the core Terminal: it opens from the Help menu, sends
 * typed lines to the port, shows traffic with unprintable bytes escaped, and keeps its pause,
 * clear, close and display options in step with the link and the settings store. The main window
 * already holds the terminal as a hidden child named frmTerm; each test opens it through the menu
 * and reads its log view as plain text, comparing it with the core's form where the view must
 * mirror it.
 */
#include "ui/TerminalWindow.h"
#include "control/Terminal.h"
#include "support/ProgramFixture.h"
#include "ui/MainWindow.h"
#include "ui/MenuBinder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;
using hdv::ui::MainWindow;
using hdv::ui::TerminalWindow;

namespace {

class TerminalWindowUi : public ::testing::Test, protected ProgramFixture {
protected:
    void SetUp() override {
        // Port 1 is both present and the stored choice, so typed lines have a port to go out on.
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        start();
        window = std::make_unique<MainWindow>(vistrel());
        // The terminal exists as soon as the main window does; it is only hidden until opened.
        terminal = window->findChild<TerminalWindow*>(QStringLiteral("frmTerm"));
        ASSERT_NE(terminal, nullptr);
    }
    /// Opens the terminal as the operator does, from the Help menu.
    void openFromMenu() {
        window->menus().action(form().menus.mnuTerm)->trigger();
        // Whatever opening wrote is dropped, so port.written() holds only the bytes a test sends
        // afterwards.
        port.clearWritten();
    }
    QPushButton* button(int index) const {
        return terminal->findChild<QPushButton*>(QStringLiteral("Command1_%1").arg(index));
    }
    QString shown() const { return terminal->RichTextBox1->toPlainText(); }

    std::unique_ptr<MainWindow> window; // destroyed before the program it shows
    TerminalWindow* terminal = nullptr;
};

} // namespace

TEST_F(TerminalWindowUi, HelpMenuOpensItAndTypedLinesGoOutAndShowInTheLog) {
    EXPECT_FALSE(terminal->isVisible());
    openFromMenu();
    ASSERT_TRUE(terminal->isVisible());
    EXPECT_EQ(terminal->windowTitle(), QStringLiteral("Terminal"));
    QStringList captions;
    for (int i = 0; i < 4; ++i)
        captions << button(i)->text();
    EXPECT_EQ(captions, (QStringList{"EXIT", "CLEAR", "Pause", QStringLiteral("Save Log\u2026")}));
    EXPECT_TRUE(terminal->RichTextBox1->isReadOnly());

    // The escape typed as four characters goes out as one NUL byte, and the line is padded with
    // four spaces to eight bytes; the view shows the escape again rather than the raw byte.
    QTest::keyClicks(terminal->txtKbd, QStringLiteral("AFR\\x00"));
    QTest::keyClick(terminal->txtKbd, Qt::Key_Return);
    EXPECT_EQ(port.written(), QByteArray("AFR\x00    ", 8));
    EXPECT_TRUE(terminal->txtKbd->text().isEmpty());
    EXPECT_EQ(shown(), QStringLiteral("> AFR\\x00    "));
}

TEST_F(TerminalWindowUi, BytesWithoutAPrintableFormAreShownVisiblyAndTheViewFollowsTheEnd) {
    openFromMenu();
    // NUL, 0xFF, CR and LF each appear as a backslash-x form with two upper-case hex digits, while
    // the trailing spaces stay as sent.
    vistrel().SendCom(QByteArray("AFR\x00\xFF\r\n    ", 11));
    EXPECT_EQ(shown(), QStringLiteral("> AFR\\x00\\xFF\\x0D\\x0A    "));

    // An image line of thousands of bytes, then more traffic: the view holds the log as the core cut it.
    QByteArray image("    BGW");
    // The image line is 5007 bytes with its seven-character prefix; with forty more sends it
    // pushes the log past what may be kept.
    for (int i = 0; i < 5000; ++i)
        image.append(static_cast<char>(i % 256));
    vistrel().SendCom(image);
    for (int i = 0; i < 40; ++i)
        vistrel().SendCom("ATT    ");
    // The view must equal the core's text exactly, so any cutting to kLogLimit happens in the core
    // and the window adds none of its own.
    EXPECT_EQ(shown(), vistrel().terminal().form().RichTextBox1.text);
    EXPECT_LE(shown().size(), Terminal::kLogLimit);
    const QScrollBar* bar = terminal->RichTextBox1->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    // The scroll bar at its maximum means the newest traffic is in view.
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(TerminalWindowUi, PauseButtonHoldsTheLineAndTheEntryLineKeepsItsLastTwentyCharacters) {
    openFromMenu();
    // Each click flips the link's paused flag and the button's caption between Pause and Run.
    QTest::mouseClick(button(2), Qt::LeftButton);
    EXPECT_TRUE(link().terminalPaused());
    EXPECT_EQ(button(2)->text(), QStringLiteral("Run"));
    QTest::mouseClick(button(2), Qt::LeftButton);
    EXPECT_FALSE(link().terminalPaused());
    EXPECT_EQ(button(2)->text(), QStringLiteral("Pause"));

    // Of twenty-five typed characters only the last twenty stay: "01234" falls off the front.
    QTest::keyClicks(terminal->txtKbd, QStringLiteral("0123456789abcdefghijKLMNO"));
    EXPECT_EQ(terminal->txtKbd->text(), QStringLiteral("56789abcdefghijKLMNO"));
}

TEST_F(TerminalWindowUi, ClearAndAClickInTheLogReturnTheFocusToTheEntryLine) {
    openFromMenu();
    vistrel().SendCom("ATT    ");
    // focusEntryGeneration counts requests to put focus back in the entry line; Clear and a click
    // in the log each add exactly one.
    const auto focus = vistrel().terminal().form().focusEntryGeneration;
    QTest::mouseClick(button(1), Qt::LeftButton);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(vistrel().terminal().form().focusEntryGeneration, focus + 1);
    QTest::mouseClick(terminal->RichTextBox1->viewport(), Qt::LeftButton);
    EXPECT_EQ(vistrel().terminal().form().focusEntryGeneration, focus + 2);
}

TEST_F(TerminalWindowUi, ExitAndTheCloseBoxBothCloseTheTerminalAndReleaseThePause) {
    // Both ways of closing must leave the link with no open terminal and no pause, and a later
    // send must leave the terminal's log empty.
    const std::function<void()> closings[] = {
        [&] { QTest::mouseClick(button(0), Qt::LeftButton); },
        [&] { terminal->close(); },
    };
    for (const auto& close : closings) {
        openFromMenu();
        QTest::mouseClick(button(2), Qt::LeftButton);
        ASSERT_TRUE(link().terminalPaused());
        close();
        EXPECT_FALSE(terminal->isVisible());
        EXPECT_FALSE(link().terminalOpen());
        EXPECT_FALSE(link().terminalPaused());
        vistrel().SendCom("ATT    ");
        EXPECT_TRUE(vistrel().terminal().form().RichTextBox1.text.isEmpty())
            << "a closed terminal logs nothing";
    }
    openFromMenu();
    EXPECT_TRUE(terminal->isVisible()) << "it opens again after either";
}

TEST_F(TerminalWindowUi, TimesAndHexOptionsChangeTheViewAreReachedByTabAndRemembered) {
    // Set before opening, the stored hex choice decides how the Hex box shows when the terminal
    // appears.
    store.set(QStringLiteral("TerminalHex"), QStringLiteral("True"));
    openFromMenu();
    QCheckBox* times = terminal->chkTimes;
    QCheckBox* hex = terminal->chkHex;
    EXPECT_EQ(times->text(), QStringLiteral("Times"));
    EXPECT_EQ(hex->text(), QStringLiteral("Hex"));
    EXPECT_EQ(times->accessibleName(), QStringLiteral("Show times"));
    EXPECT_EQ(hex->accessibleName(), QStringLiteral("Hex view"));
    EXPECT_FALSE(times->toolTip().isEmpty());
    EXPECT_FALSE(hex->toolTip().isEmpty());
    EXPECT_FALSE(times->isChecked());
    EXPECT_TRUE(hex->isChecked()) << "as the setting left it";
    // The focus chain runs from the Save Log button to Times and then to Hex, so Tab reaches both
    // options.
    EXPECT_EQ(button(3)->nextInFocusChain(), times);
    EXPECT_EQ(times->nextInFocusChain(), hex);

    // The time is read before the send and must match the stamp the line gets, so the fixture's
    // clock is expected not to move in between.
    const QString at = time.now().toString(QStringLiteral("HH:mm:ss.zzz "));
    vistrel().SendCom(QByteArray("AT\x00\xFF", 4));
    EXPECT_EQ(shown(), QStringLiteral("> 41 54 00 FF"));
    // The window must be active for the focus check below to mean anything: the click on Times has
    // to hand the keyboard back to txtKbd.
    terminal->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(terminal));
    terminal->txtKbd->setFocus();
    QTest::mouseClick(times, Qt::LeftButton);
    EXPECT_EQ(shown(), at + QStringLiteral("> 41 54 00 FF"));
    QTest::mouseClick(hex, Qt::LeftButton);
    // Turning hex off renders the same line in escaped text form, and both choices reach the store
    // as the strings True and False.
    EXPECT_EQ(shown(), at + QStringLiteral("> AT\\x00\\xFF"));
    EXPECT_EQ(store.value(QStringLiteral("TerminalTimes")), QStringLiteral("True"));
    EXPECT_EQ(store.value(QStringLiteral("TerminalHex")), QStringLiteral("False"));
    EXPECT_TRUE(terminal->txtKbd->hasFocus()) << "a click leaves the keyboard in the entry line";

    // From the keyboard: Space on the focused option switches it as a click does.
    times->setFocus();
    // Space on the focused Times box unchecks it, drops the time stamp from the view and stores
    // False.
    QTest::keyClick(times, Qt::Key_Space);
    EXPECT_FALSE(times->isChecked());
    EXPECT_EQ(shown(), QStringLiteral("> AT\\x00\\xFF"));
    EXPECT_EQ(store.value(QStringLiteral("TerminalTimes")), QStringLiteral("False"));
}

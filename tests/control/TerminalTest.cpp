/*
 * Covers the terminal in three layers: the byte notation the log uses, the rule for cutting a
 * plain, timed or hex log, and the terminal running inside a started program fixture with a
 * scripted port. The fixture helpers open the terminal and forget what opening wrote, type a line
 * and press Enter, click a numbered button, and let the link settle. Each event passes through the
 * program's handle call. Sent texts appear with a '> ' mark and reply lines with '< '. Bytes
 * without a printable form show as backslash escapes, or as two-digit pairs in the hex view.
 */
#include "control/Terminal.h"
#include "control/ControlPanel.h"
#include "core/text/ByteText.h"
#include "support/ProgramFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;

namespace {

class TerminalTest : public ::testing::Test, protected ProgramFixture {
protected:
    void SetUp() override {
        // Port 1 is made present and stored as the chosen port, and model 5 is stored, all before
        // the program starts.
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
        start();
    }

    Terminal& terminal() { return vistrel().terminal(); }
    const QString& log() { return terminal().form().RichTextBox1.text; }
    void open() {
        vistrel().mnuTerm_Click();
        // The port record is cleared after opening, so later checks see only what the test itself
        // causes.
        port.clearWritten();
    }
    void type(const QString& text) {
        terminal().form().txtKbd.text = text;
        // The change handler runs before Enter, as it would while typing, so the entry line is
        // trimmed before it is sent.
        vistrel().handle([&] {
            terminal().txtKbd_Change();
            terminal().txtKbd_KeyPress(Terminal::kEnter);
        });
    }
    void click(int button) {
        vistrel().handle([&] { terminal().Command1_Click(button); });
    }
    /// Lets the link settle so that replies are collected.
    void settle() {
        // A hundred ticks give the link time to become ready; the test stops if it has not.
        ticks(100);
        ASSERT_TRUE(link().ready());
    }
};

} // namespace

TEST(ByteText, EveryByteHasOneVisibleFormThatReadsBackToIt) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    // All 256 byte values must come out as one line of printable ASCII that reads back to exactly
    // the same bytes.
    const QString visible = VisibleBytes(all);
    EXPECT_FALSE(visible.contains(QLatin1Char('\n')));
    EXPECT_FALSE(visible.contains(QLatin1Char('\r')));
    for (QChar c : visible)
        EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() <= 0x7E);
    EXPECT_EQ(BytesFromVisible(visible), all);

    // In this 10-byte example, printable bytes stand as they are, while NUL, 0xFF, CR and LF
    // become uppercase \xNN escapes and a backslash is doubled.
    EXPECT_EQ(VisibleBytes(QByteArray("AFR\x00\xFF\r\n\\ x", 10)),
              QStringLiteral("AFR\\x00\\xFF\\x0D\\x0A\\\\ x"));
}

TEST(ByteText, TypedTextReadsAsBytesWithTheSameNotation) {
    // Escapes are read in either letter case. A backslash not followed by another backslash, or by
    // x and two hex digits, stays a literal backslash, as \x4 does. A character up to U+00FF
    // becomes that byte.
    const struct {
        const char16_t* typed;
        QByteArray bytes;
    } cases[] = {
        {u"ATT", "ATT"},
        {u"AFR\\x63", "AFRc"},
        {u"AFR\\x0a\\xfF", "AFR\x0A\xFF"},
        {u"a\\\\b", "a\\b"},
        {u"\\q\\x4\\x4G\\", "\\q\\x4\\x4G\\"}, // backslashes that start nothing are themselves
        {u"\u00e9", "\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        EXPECT_EQ(BytesFromVisible(QString::fromUtf16(c.typed)), c.bytes);
    }
    // A character above U+00FF has no byte, so the whole text reads as no value.
    EXPECT_EQ(BytesFromVisible(QStringLiteral("AT\u03a9")), std::nullopt);
}

TEST(TerminalLog, CutKeepsTheNewestTextAndNeverSplitsAMarkOrAByte) {
    const QString log = QStringLiteral("> AB\\x00CD");
    // The log is 10 characters long. A limit of 9 would start inside the '> ' mark, so the whole
    // mark goes and 8 characters remain. A limit of 7 keeps the tail from B. A limit of 5 would
    // start inside the \x00 escape, so the escape goes too and only CD remains.
    const struct {
        qsizetype limit;
        const char* kept;
    } cases[] = {
        {100, "> AB\\x00CD"}, {10, "> AB\\x00CD"}, {9, "AB\\x00CD"}, {7, "B\\x00CD"},
        {6, "\\x00CD"},       {5, "CD"},           {2, "CD"},        {0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        QString cut = log;
        Terminal::CutLog(cut, c.limit);
        EXPECT_EQ(cut, QString::fromLatin1(c.kept));
    }
    // The newest line holds two backslashes: a cut inside its mark, and one inside the first backslash.
    const QString lines = QStringLiteral("> ATT    \n< \\\\\\\\ok");
    // The newest line is '< ' followed by two escaped backslashes and ok, 8 characters. Limit 7
    // starts inside the mark and keeps 6 characters. Limit 5 starts on the second character of the
    // first escape, so it keeps the other escape and ok, 4 characters.
    QString insideMark = lines;
    Terminal::CutLog(insideMark, 7);
    EXPECT_EQ(insideMark, QStringLiteral("\\\\\\\\ok"));
    QString insideEscape = lines;
    Terminal::CutLog(insideEscape, 5);
    EXPECT_EQ(insideEscape, QStringLiteral("\\\\ok"));
}

TEST(TerminalLog, CutOfATimedOrHexLogNeverSplitsATimeOrAHexPair) {
    const TerminalView timed{true, false};
    const TerminalView hex{false, true};
    const TerminalView both{true, true};
    const QString timedLine = QStringLiteral("12:00:00.125 > AB\\x00");
    const QString hexLine = QStringLiteral("> 41 54 00");
    const QString twoLines = QStringLiteral("12:00:00.125 > 41\n12:00:00.250 < 4F 4B");
    const struct {
        TerminalView view;
        const QString& log;
        qsizetype limit;
        const char* kept;
    } cases[] = {
        {timed, timedLine, 21, "12:00:00.125 > AB\\x00"},
        {timed, timedLine, 20, "AB\\x00"},
        {timed, timedLine, 5, "B\\x00"},
        {timed, timedLine, 3, ""},
        {hex, hexLine, 9, "41 54 00"},
        {hex, hexLine, 7, "54 00"},
        {hex, hexLine, 4, "00"},
        {hex, hexLine, 1, ""},
        {both, twoLines, 25, "41\n12:00:00.250 < 4F 4B"},
        {both, twoLines, 20, "12:00:00.250 < 4F 4B"},
        {both, twoLines, 19, "4F 4B"},
        {both, twoLines, 4, "4B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log.toStdString() + " to " + std::to_string(c.limit));
        QString cut = c.log;
        Terminal::CutLog(cut, c.limit, c.view);
        EXPECT_EQ(cut, QString::fromLatin1(c.kept));
    }
}

TEST_F(TerminalTest, OpeningClearsTheStatusRaisesTheOpenFlagAndReleasesThePause) {
    // The status text and pause are set before opening to show what opening resets.
    form().link.lblUpLoadStatus.caption = QStringLiteral("Done");
    link().setTerminalPaused(true);
    vistrel().mnuTerm_Click();
    EXPECT_TRUE(terminal().isOpen());
    EXPECT_TRUE(link().terminalOpen());
    EXPECT_FALSE(link().terminalPaused());
    EXPECT_EQ(terminal().form().Command1[2].caption, QStringLiteral("Pause"));
    EXPECT_EQ(terminal().form().window.caption, QStringLiteral("Terminal"));
    EXPECT_TRUE(form().link.lblUpLoadStatus.caption.isEmpty());

    // Asked for again while open, it comes forward and keeps its log and pause.
    vistrel().SendCom("ATT    ");
    // The pause is set here so the second opening can be seen to keep it.
    click(2);
    const auto raised = terminal().form().raiseGeneration;
    vistrel().mnuTerm_Click();
    EXPECT_EQ(terminal().form().raiseGeneration, raised + 1);
    EXPECT_TRUE(link().terminalPaused());
    EXPECT_EQ(log(), QStringLiteral("> ATT    "));
}

TEST_F(TerminalTest, LogsEverySentTextAndReplyLineWhileOpenWithBytesVisible) {
    settle();
    vistrel().SendCom("AIR\x00    ");
    EXPECT_TRUE(log().isEmpty()) << "nothing is logged while the terminal is closed";

    open();
    click(2); // keeps the status poll out of the log
    vistrel().SendCom(QByteArray("AFR\x00    ", 8));
    // The 28-byte reply is split at each CR into two '< ' lines; the CRs are dropped, and the NUL,
    // 0xFF and backslash are shown escaped.
    port.feed(QByteArray("Time=12:00:00 FOT\rBGPGM \x00\xFF\\\r", 28));
    ticks(4);
    EXPECT_EQ(log(), QStringLiteral("> AFR\\x00    \n< Time=12:00:00 FOT\n< BGPGM \\x00\\xFF\\\\"));
}

TEST_F(TerminalTest, EnterSendsTheLineWithFourSpacesWhateverThePauseState) {
    open();
    type(QStringLiteral("ATT"));
    // Enter appends four spaces to the typed text and empties the entry line.
    EXPECT_EQ(port.written(), QByteArray("ATT    "));
    EXPECT_TRUE(terminal().form().txtKbd.text.isEmpty());

    click(2);
    ASSERT_TRUE(link().terminalPaused());
    port.clearWritten();
    // The line is typed while paused; the escape reaches the port as a NUL byte and appears in the
    // log as an escape again.
    type(QStringLiteral("AFR\\x00"));
    EXPECT_EQ(port.written(), QByteArray("AFR\x00    ", 8)) << "typed bytes in the log's notation";
    EXPECT_TRUE(log().endsWith(QStringLiteral("> AFR\\x00    ")));
}

TEST_F(TerminalTest, ALineWithACharacterThatIsNoByteIsNotSent) {
    open();
    // Omega has no byte form, so nothing is written and the error frame names the key handler.
    type(QStringLiteral("AT\u03a9"));
    EXPECT_TRUE(port.written().isEmpty());
    EXPECT_EQ(terminal().form().txtKbd.text, QStringLiteral("AT\u03a9")) << "kept for correcting";
    EXPECT_TRUE(form().error.frameError.visible);
    EXPECT_EQ(form().error.frameError.caption, QStringLiteral("txtKbd_KeyPress"));
}

TEST_F(TerminalTest, TheEntryLineKeepsItsLastTwentyCharacters) {
    open();
    // A 25-character text is cut to its last 20 when it changes; shorter text is left alone.
    terminal().form().txtKbd.text = QStringLiteral("0123456789abcdefghijKLMNO");
    terminal().txtKbd_Change();
    EXPECT_EQ(terminal().form().txtKbd.text, QStringLiteral("56789abcdefghijKLMNO"));
    terminal().form().txtKbd.text = QStringLiteral("short");
    terminal().txtKbd_Change();
    EXPECT_EQ(terminal().form().txtKbd.text, QStringLiteral("short"));
}

TEST_F(TerminalTest, PauseHoldsTheBuilderAndThePollUntilRun) {
    settle();
    open();
    // The focus counter is read first so the test can show that pausing returns focus to the entry
    // line.
    const auto focus = terminal().form().focusEntryGeneration;
    click(2);
    EXPECT_TRUE(link().terminalPaused());
    EXPECT_EQ(terminal().form().Command1[2].caption, QStringLiteral("Run"));
    EXPECT_GT(terminal().form().focusEntryGeneration, focus);
    // A take press while paused writes nothing, and the 250 ticks show that the status poll is
    // held as well.
    vistrel().handle([&] { vistrel().panel().optTAKE_Click(); });
    ticks(250);
    EXPECT_TRUE(port.written().isEmpty());

    click(2);
    EXPECT_FALSE(link().terminalPaused());
    EXPECT_EQ(terminal().form().Command1[2].caption, QStringLiteral("Pause"));
    vistrel().handle([&] { vistrel().panel().optTAKE_Click(); });
    EXPECT_EQ(port.written(), QByteArray("ATT    "));
}

TEST_F(TerminalTest, ExitCloseBoxAndShutDownAllCloseAndReleaseTheLine) {
    // The three ways to close are the Exit button, the terminal window's unload and the main
    // window's unload.
    const std::function<void()> closings[] = {
        [&] { click(0); },
        [&] { vistrel().handle([&] { terminal().Form_Unload(); }); },
        [&] { vistrel().Form_Unload(); },
    };
    for (const auto& close : closings) {
        open();
        // Each round pauses first to show that closing also lifts the pause.
        click(2);
        ASSERT_TRUE(link().terminalPaused());
        close();
        EXPECT_FALSE(terminal().isOpen());
        EXPECT_FALSE(link().terminalOpen());
        EXPECT_FALSE(link().terminalPaused());
    }
}

TEST_F(TerminalTest, ClearEmptiesTheLogAndAFreshOpeningStartsEmpty) {
    open();
    vistrel().SendCom("ATT    ");
    ASSERT_FALSE(log().isEmpty());
    click(1);
    EXPECT_TRUE(log().isEmpty());
    vistrel().SendCom("ATT    ");
    // Text sent after the clear is logged, yet closing and reopening must still start empty.
    click(0);
    open();
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(TerminalTest, TheLogHoldsItsLast15400CharactersOfLongBinaryLines) {
    open();
    // An image line is thousands of bytes, most without a printable form.
    QByteArray line("    BGW");
    // Each line is 1507 bytes, most of them shown as multi-character escapes, so six lines overrun
    // kLogLimit and the oldest text must be cut.
    for (int i = 0; i < 1500; ++i)
        line.append(static_cast<char>(i % 7 == 0 ? 'A' : i % 256));
    for (int n = 0; n < 6; ++n)
        vistrel().SendCom(line);
    vistrel().SendCom("ATT    ");
    EXPECT_LE(log().size(), Terminal::kLogLimit);
    // Up to three characters below the limit are allowed, for the part of an escape dropped at the
    // cut.
    EXPECT_GE(log().size(), Terminal::kLogLimit - 3);
    EXPECT_TRUE(log().endsWith(QStringLiteral("\n> ATT    ")));
    // Every line, the cut first one included, reads back to bytes of what was sent.
    const QStringList lines = log().split(QLatin1Char('\n'));
    // Middle lines lose their '> ' mark before reading back; the cut first line carries no mark
    // and must match the end of the sent bytes.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        EXPECT_EQ(BytesFromVisible(lines[i].mid(2)), line);
    EXPECT_TRUE(line.endsWith(*BytesFromVisible(lines.first())));
}

TEST_F(TerminalTest, SaveLogWritesTheLogAsShown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    open();
    vistrel().SendCom(QByteArray("AFR\x00    ", 8));
    vistrel().SendCom("ATT    ");
    const QString path = dir.filePath(QStringLiteral("session.txt"));
    // The scripted file prompt answers with this path; the saved file matches the log and ends
    // with a newline.
    ask.fileAnswers = {path};
    click(3);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("> AFR\\x00    \n> ATT    \n"));

    ask.fileAnswers = {}; // cancelled
    // A cancelled prompt writes nothing and raises no error.
    click(3);
    EXPECT_FALSE(form().error.frameError.visible);

    // A path inside a folder that does not exist makes the save fail, and the error is captioned
    // SaveLog and names the path.
    ask.fileAnswers = {dir.filePath(QStringLiteral("missing/session.txt"))};
    click(3);
    EXPECT_TRUE(form().error.frameError.visible);
    EXPECT_EQ(form().error.frameError.caption, QStringLiteral("SaveLog"));
    EXPECT_TRUE(form().error.lblErrMsg.caption.contains(QStringLiteral("missing/session.txt")));
}

TEST_F(TerminalTest, OpeningPausingAndClosingTheTerminalNeverReleaseATransfersHold) {
    settle();
    // The transfer's hold is taken before opening and must outlast the terminal's pause, run and
    // close.
    auto transfer = link().pauseForTransfer();
    open();
    click(2);
    click(2); // Run: the terminal's own pause ends, the transfer's stays
    click(0);
    EXPECT_TRUE(link().transferring());
    vistrel().handle([&] { vistrel().panel().optTAKE_Click(); });
    ticks(250);
    EXPECT_TRUE(port.written().isEmpty()) << "neither the builder nor the poll may cut into the transfer";
}

TEST_F(TerminalTest, TimesAndHexShowEveryTextLoggedTheirWayAndAreRemembered) {
    settle();
    open();
    click(2); // keeps the status poll out of the log
    // The send's time is read just before it, for comparison with the timed view.
    const QString sentAt = time.now().toString(QStringLiteral("HH:mm:ss.zzz "));
    vistrel().SendCom(QByteArray("AT\x00\xFF", 4));
    port.feed("BGPGM OK 12\r");
    // The reply's time is that of the tick that read it.
    for (int i = 0; i < 8 && !log().contains(QLatin1Char('<')); ++i)
        ticks(1);
    const QString receivedAt = time.now().toString(QStringLiteral("HH:mm:ss.zzz "));
    const QString plain = QStringLiteral("> AT\\x00\\xFF\n< BGPGM OK 12");
    ASSERT_EQ(log(), plain);
    // The two times must differ, or the cases could not show that each line keeps its own time.
    ASSERT_NE(sentAt, receivedAt);

    const struct {
        bool times;
        bool hex;
        QString shown;
    } cases[] = {
        {true, false,
         sentAt + QStringLiteral("> AT\\x00\\xFF\n") + receivedAt + QStringLiteral("< BGPGM OK 12")},
        {true, true,
         sentAt + QStringLiteral("> 41 54 00 FF\n") + receivedAt +
             QStringLiteral("< 42 47 50 47 4D 20 4F 4B 20 31 32")},
        {false, true, QStringLiteral("> 41 54 00 FF\n< 42 47 50 47 4D 20 4F 4B 20 31 32")},
        {false, false, plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.times) + std::to_string(c.hex));
        // Each view is set through its check box and handler, and both choices are stored as True
        // or False.
        terminal().form().chkTimes.value = c.times ? 1 : 0;
        vistrel().handle([&] { terminal().chkTimes_Click(); });
        terminal().form().chkHex.value = c.hex ? 1 : 0;
        vistrel().handle([&] { terminal().chkHex_Click(); });
        EXPECT_EQ(log(), c.shown);
        EXPECT_EQ(store.value(QStringLiteral("TerminalTimes")), c.times ? "True" : "False");
        EXPECT_EQ(store.value(QStringLiteral("TerminalHex")), c.hex ? "True" : "False");
    }

    // New traffic follows the chosen view, and the next opening starts in it.
    terminal().form().chkHex.value = 1;
    vistrel().handle([&] { terminal().chkHex_Click(); });
    vistrel().SendCom("A");
    EXPECT_TRUE(log().endsWith(QStringLiteral("\n> 41"))) << log().toStdString();
    click(0);
    // The times option is stored while the terminal is closed, to show that opening reads both
    // options from the store.
    store.set(QStringLiteral("TerminalTimes"), QStringLiteral("True"));
    open();
    EXPECT_EQ(terminal().form().chkTimes.value, 1);
    EXPECT_EQ(terminal().form().chkHex.value, 1);
    vistrel().SendCom("A");
    EXPECT_EQ(log(), time.now().toString(QStringLiteral("HH:mm:ss.zzz ")) + QStringLiteral("> 41"));
}

TEST_F(TerminalTest, EveryViewOfALongLogIsFullToItsLimitAndClearEmptiesThemAll) {
    open();
    click(2); // keeps the status poll out of the log
    QByteArray image("    BGW");
    // A 5007-byte image line and 300 short commands give more text than the limit in every view.
    for (int i = 0; i < 5000; ++i)
        image.append(static_cast<char>(i % 256));
    vistrel().SendCom(image);
    for (int i = 0; i < 300; ++i)
        vistrel().SendCom("ATT    ");
    for (const auto& [times, hex] : {std::pair{false, true}, std::pair{true, false}, std::pair{true, true}}) {
        SCOPED_TRACE(std::to_string(times) + std::to_string(hex));
        terminal().form().chkTimes.value = times ? 1 : 0;
        terminal().form().chkHex.value = hex ? 1 : 0;
        // Both boxes are set, but only the hex handler runs.
        vistrel().handle([&] { terminal().chkHex_Click(); });
        // Older texts were kept as long as some view can show them: each view fills the log, bar a
        // line's time and mark at its cut.
        EXPECT_LE(log().size(), Terminal::kLogLimit);
        EXPECT_GT(log().size(), Terminal::kLogLimit - 16);
        EXPECT_TRUE(
            log().endsWith(hex ? QStringLiteral("> 41 54 54 20 20 20 20") : QStringLiteral("> ATT    ")));
    }
    click(1);
    EXPECT_TRUE(log().isEmpty());
    terminal().form().chkHex.value = 0;
    // Turning hex off after the clear shows the log again, and it must still be empty.
    vistrel().handle([&] { terminal().chkHex_Click(); });
    EXPECT_TRUE(log().isEmpty()) << "a cleared log stays empty in every view";
}

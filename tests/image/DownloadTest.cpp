/*
 * Exercises LogoDownload through TransferRig, which records each command written to the port along
 * with the virtual tick it was sent on. The rig runs an onTick hook on every tick, which the tests
 * use to act mid-transfer: confirm the erase with an Erased event, click cancel, stall the port or
 * close the window. The tests cover the HD image path (erase, "    BGW", one line per row
 * bottom-up, end-of-image command) and the monochrome path (two interlaced fields between take and
 * fade commands). They also cover the wire encoding, the timing helpers, refusals that must send
 * nothing, and refusals to start a second transfer while one runs.
 */
#include "TransferRig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <optional>

using namespace hdv;
using namespace hdv::test;

namespace {

/// A 24-bit image whose colour changes with the row, so that row order shows in the words.
BitmapLayout Gradient(int width, int height) {
    BitmapLayout s;
    s.width = width;
    s.height = height;
    s.bitCount = 24;
    // Red follows the row (y * 3) and green follows the column, so a line sent from the wrong row
    // differs from the expected line.
    s.pixel = [](int x, int y) { return std::uint32_t((y * 3 % 256) << 16 | (x % 256) << 8 | 0x40); };
    return s;
}

class DownloadTest : public ::testing::Test, protected TransferRig {
protected:
    /// Lines of the image: everything between "    BGW" and the end-of-image command.
    QList<QByteArray> imageLines() const {
        // Returns an empty list when either marker is missing, so a transfer without "    BGW" or
        // without the end command fails the size checks instead of slicing wrongly.
        const qsizetype begin = sent.indexOf("    BGW");
        const qsizetype end = sent.indexOf(LogoDownload::EndOfImageCommand());
        if (begin < 0 || end < 0)
            return {};
        // Skips the "    BGW" marker itself and stops before the end command.
        return sent.mid(begin + 1, end - begin - 1);
    }
};

} // namespace

TEST_F(DownloadTest, HdImageGoesOutTopRowFirstPacedToTheLine) {
    useBitmap(1, Gradient(480, 270));
    bool pausedMeanwhile = false;
    QStringList remaining;
    onTick = [&] {
        // Records whether the session reported a transfer in progress during any tick.
        pausedMeanwhile = pausedMeanwhile || session.transferring();
        const QString text = form.transfer.ProgressBar1.text;
        // Keeps only changes of the text, so the list holds one entry per distinct remaining-time
        // value.
        if (!text.isEmpty() && (remaining.isEmpty() || remaining.last() != text))
            remaining << text;
    };
    run([&] { download.PicToQX(); });

    ASSERT_EQ(sent.first(), QByteArray("    BGW"));
    const QList<QByteArray> lines = imageLines();
    ASSERT_EQ(lines.size(), 270);
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], LogoDownload::ImageLine(pixels, 480, 269 - i)) << "line " << i;
    // 480 pixels at two bytes each give 960 bytes per line.
    EXPECT_EQ(lines.first().size(), 960);
    // The first two words are 479 = 0x01DF and 269 = 0x010D, each sent low byte first.
    EXPECT_EQ(lines.first().left(4), QByteArray("\xDF\x01\x0D\x01", 4)) << "width - 1 and height - 1";
    EXPECT_EQ(sent.last(), LogoDownload::EndOfImageCommand());
    EXPECT_EQ(LogoDownload::EndOfImageCommand(), QByteArray(6, '\xFF') + "end of transfer    \r\n");

    // Each line waited until the one before had left the port.
    for (int i = 2; i < port.writes.size(); ++i)
        EXPECT_EQ(port.writes[i].queuedBefore, 0) << "write " << i;
    // 270 lines of 960 bytes, divided by the line rate this check assumes, gives 270 seconds. A
    // finish within 1% of that means the line never sat idle between writes.
    const double lineSeconds = 270.0 * 960.0 / 960.0;
    EXPECT_LE(time.elapsedMilliseconds() / 1000.0, lineSeconds * 1.01) << "the line never ran idle";
    EXPECT_EQ(linesDelivered, 270);

    ASSERT_GE(remaining.size(), 100) << "remaining time follows the lines";
    // 270 seconds is 4:30, so the first remaining-time text starts with "4:".
    EXPECT_TRUE(remaining.first().startsWith(QStringLiteral("4:"))) << remaining.first().toStdString();
    // What is left is the driver's buffer still on its way down the line.
    EXPECT_TRUE(remaining.last().startsWith(QStringLiteral("0:0"))) << remaining.last().toStdString();
    // The session counted as transferring during the run and must report idle once it ends.
    EXPECT_TRUE(pausedMeanwhile);
    EXPECT_FALSE(session.transferring());
    EXPECT_FALSE(form.transfer.ProgressBar1.visible);
    EXPECT_TRUE(form.transfer.ProgressBar1.text.isEmpty());
    EXPECT_EQ(form.window.pointer, MousePointer::Default);
    EXPECT_EQ(form.link.lblCopyRight.caption, QStringLiteral("Sending Image"));
    EXPECT_FALSE(form.error.frameError.visible) << errorText().toStdString();
}

TEST(DownloadWireTest, EachPixelIsItsLowByteThenItsSecondByte) {
    // Only the low two bytes of a word are sent, low byte first: 0x7FEE1234 becomes 34 12 and
    // 0x00AB becomes AB 00.
    const std::vector<std::int32_t> words{0x01DF, 0x010D, pixel::kOneBitVisibleCode, 0x00AB, 0x7FEE1234};
    EXPECT_EQ(LogoDownload::ImageLine(words, 5, 0),
              QByteArray("\xDF\x01\x0D\x01\x80\xC0\xAB\x00\x34\x12", 10));
    // Row 1 of a 2-wide image starts at word 2, so only the third and fourth words go out.
    EXPECT_EQ(LogoDownload::ImageLine(words, 2, 1), QByteArray("\x80\xC0\xAB\x00", 4))
        << "row 1 of a 2-wide image";
}

TEST(DownloadWireTest, RemainingTimeAndLineTimeout) {
    // 533.2 seconds is 8 minutes 53.2 seconds, shown as 8:54. Above an hour the hours appear first
    // (3725 s is 1:02:05), and a negative time shows 0:00.
    EXPECT_EQ(LogoDownload::RemainingTimeText(533.2), QStringLiteral("8:54 remaining"));
    EXPECT_EQ(LogoDownload::RemainingTimeText(59), QStringLiteral("0:59 remaining"));
    EXPECT_EQ(LogoDownload::RemainingTimeText(3725), QStringLiteral("1:02:05 remaining"));
    EXPECT_EQ(LogoDownload::RemainingTimeText(-3), QStringLiteral("0:00 remaining"));
    // Both results fit twice the byte count's time at 960 bytes per second, plus 2000 ms. 960
    // bytes give 2000 + 2000. 8192 bytes give 17066.7, which rounds up to 17067, plus 2000.
    EXPECT_EQ(LogoDownload::LineTimeoutMs(960), 4000);
    EXPECT_EQ(LogoDownload::LineTimeoutMs(8192), 17067 + 2000);
}

TEST_F(DownloadTest, CancelEndsTheLinesAfterTheCurrentOneAndStillEndsTheImage) {
    useBitmap(2, Gradient(64, 40));
    ask.okAnswers = {true};
    std::optional<MessageKind> shownAs;
    errors.setListener([&](const QString&, const QString&, MessageKind kind) { shownAs = kind; });
    int linesAtCancel = -1;
    bool cancelShown = false;
    onTick = [&] {
        // Confirms the erase as soon as the erase is the only thing sent and the download is still
        // waiting on it.
        if (download.waitTicksLeft() > 0 && sent.size() == 1)
            events.publish(Erased{});           // the device confirms the erase at once
        // Counts image lines by subtracting the erase command and the "    BGW" marker from the
        // sends.
        const int lines = int(sent.size()) - 2; // less the erase and "    BGW"
        if (linesAtCancel < 0 && lines >= 5) {
            cancelShown = form.transfer.btn_download.visible;
            linesAtCancel = lines;
            // Cancels once at least five lines are out. The check below expects that line count to
            // be final.
            download.btn_download_Click();
        }
    };
    // A cancelled send still reports Failed, even though the image was closed with the end
    // command.
    EXPECT_EQ(sendLogo(), LogoDownload::DownloadEnd::Failed);

    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(imageLines().size(), linesAtCancel) << "the line in progress finishes, no further line starts";
    EXPECT_EQ(sent.last(), LogoDownload::EndOfImageCommand());
    EXPECT_EQ(errorTitle(), QStringLiteral("PicToQX"));
    EXPECT_EQ(errorText(), QStringLiteral("Download aborted by user."));
    // The listener records the kind of message shown. The operator's own cancel is shown as a
    // note, not as an error.
    EXPECT_EQ(shownAs, MessageKind::Note) << "the operator's own cancel is no fault";
    EXPECT_FALSE(form.transfer.btn_download.visible);
    // The cancel request is cleared once the download has ended, so the next transfer does not
    // start out cancelled.
    EXPECT_FALSE(download.cancelRequested());
    EXPECT_FALSE(session.transferring());
}

TEST_F(DownloadTest, LineThatNeverLeavesThePortTimesOutAndTheImageIsStillEnded) {
    useBitmap(1, Gradient(64, 80));
    int linesAtStall = -1;
    qint64 reportedAt = -1;
    onTick = [&] {
        // After three lines have gone out, the port stops carrying data. linesAtStall counts the
        // sends so far minus the "    BGW" marker.
        if (linesAtStall < 0 && sent.size() >= 4) {
            port.bytesPerSecond = 0; // the line stops carrying anything
            linesAtStall = int(sent.size()) - 1;
        }
        // Notes the virtual time at which the timeout message first appears.
        if (reportedAt < 0 && errorText().contains(QStringLiteral("timed out")))
            reportedAt = time.elapsedMilliseconds();
    };
    run([&] { download.PicToQX(); });

    EXPECT_EQ(errorText(), QStringLiteral("Download timed out.\r\nErase and try again."));
    EXPECT_EQ(errorTitle(), QStringLiteral("PicToQX"));
    EXPECT_EQ(sent.last(), LogoDownload::EndOfImageCommand());
    // The driver's buffer fills first; the line that found no room is the one that times out.
    const QList<QByteArray> lines = imageLines();
    EXPECT_GT(lines.size(), linesAtStall);
    // A 64-wide line is 128 bytes, so the 4096-byte buffer holds up to 32 more lines before a
    // write finds no room. The one extra is the line that times out.
    EXPECT_LE(lines.size(), linesAtStall + 4096 / 128 + 1);
    // The last write is the end-of-image command, so the one before it is the line that got stuck.
    const qint64 stuckAt = port.writes[port.writes.size() - 2].atMs;
    const qint64 limit = LogoDownload::LineTimeoutMs(128);
    // The timeout is noticed on a tick, so the report falls between one and two ticks past the
    // line's limit.
    EXPECT_GE(reportedAt - stuckAt, limit + VirtualTime::kTickMilliseconds) << "seen on the tick after";
    EXPECT_LE(reportedAt - stuckAt, limit + 2 * VirtualTime::kTickMilliseconds);
    EXPECT_EQ(linesDelivered, lines.size() - 1);
}

TEST_F(DownloadTest, NothingIsSentWithoutLinkPortOrSelectedSlot) {
    using End = LogoDownload::DownloadEnd;
    struct Case {
        const char* name;
        std::function<void(TransferRig&)> arrange;
        QString error;
        QString title;
        End end; // how "Send Logo" says it ended
    };
    // Each case breaks one precondition. The first four cases are refused with a message or
    // silently. The last three pass the checks but fail to load the slot's file, and Send Logo
    // reports them as NotConverted.
    const QList<Case> cases{
        {"no slot chosen", [](TransferRig& r) { r.form.strip.optLOGO[1].value = false; },
         QStringLiteral("No logo was selected for download"), QStringLiteral("No Logo"), End::NothingSent},
        {"slot beyond the first four",
         [](TransferRig& r) {
             r.form.strip.optLOGO[1].value = false;
             r.form.strip.optLOGO[7].value = true;
         },
         QStringLiteral("No logo was selected for download"), QStringLiteral("No Logo"), End::NothingSent},
        {"port closed", [](TransferRig& r) { r.port.close(); }, QStringLiteral("No Valid COM Port Selected"),
         QStringLiteral("Communication Error!"), End::NothingSent},
        {"link not ready", [](TransferRig& r) { r.session.setReady(false); }, {}, {}, End::NothingSent},
        {"loading", [](TransferRig& r) { r.state.Loading = true; }, {}, {}, End::NothingSent},
        {"file gone",
         [](TransferRig& r) { QFile::remove(r.images.LogoName[1]); },
         {},
         QStringLiteral("FetchLogo"),
         End::NotConverted},
        {"no file recorded for the slot",
         [](TransferRig& r) { r.images.LogoName[1].clear(); },
         {},
         QStringLiteral("FetchLogo"),
         End::NotConverted},
        {"file no longer a bitmap",
         [](TransferRig& r) { WriteBytes(r.images.LogoName[1], QByteArray("not a bitmap")); },
         {},
         QStringLiteral("FetchLogo"),
         End::NotConverted},
    };
    // "Send Logo" erases the device's image first: every refusal must come before its question and erase.
    const QList<std::pair<const char*, std::function<std::optional<End>(TransferRig&)>>> entries{
        {"PicToQX",
         [](TransferRig& r) -> std::optional<End> {
             r.run([&r] { r.download.PicToQX(); });
             return std::nullopt;
         }},
        {"Send Logo", [](TransferRig& r) -> std::optional<End> { return r.sendLogo(); }},
    };
    // Runs every case through both entry points, each in a fresh rig, so no case sees another's
    // sends or questions.
    for (const auto& [entry, run] : entries)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(entry) + ": " + c.name);
            TransferRig rig;
            rig.useBitmap(1, Gradient(16, 4));
            c.arrange(rig);
            // PicToQX returns no outcome, so the outcome is only checked for Send Logo.
            if (const std::optional<End> end = run(rig)) {
                EXPECT_EQ(*end, c.end);
            }
            // Every refusal must happen before the erase question is asked and before anything is
            // written.
            EXPECT_TRUE(rig.ask.questions.isEmpty());
            EXPECT_TRUE(rig.sent.isEmpty());
            EXPECT_FALSE(rig.session.transferring());
            EXPECT_FALSE(rig.form.transfer.ProgressBar1.visible);
            if (!c.error.isEmpty()) {
                EXPECT_EQ(rig.errorText(), c.error);
            }
            if (!c.title.isEmpty()) {
                EXPECT_EQ(rig.errorTitle(), c.title);
            }
            // Cases with no expected title must leave the error frame hidden.
            if (c.title.isEmpty()) {
                EXPECT_FALSE(rig.form.error.frameError.visible);
            }
            // Only the closed-port refusal beeps.
            EXPECT_EQ(rig.ask.beeps, c.error == QStringLiteral("No Valid COM Port Selected") ? 1 : 0);
        }
}

TEST_F(DownloadTest, SendLogoConfirmsErasesAndWaitsForTheDeviceAtMost400Ticks) {
    struct Case {
        const char* name;
        bool ok;
        int confirmAtTick; // -1: the device never confirms
        bool cancelDuringErase;
        int bgwAfterTicks; // -1: no download
        LogoDownload::DownloadEnd end;
    };
    using End = LogoDownload::DownloadEnd;
    // When the device never confirms, the download still starts after 400 ticks. A cancel during
    // the erase wait ends it without any "    BGW".
    const QList<Case> cases{
        {"cancelled question", false, -1, false, -1, End::NothingSent},
        {"device confirms", true, 10, false, 10, End::Sent},
        {"device silent", true, -1, false, 400, End::Sent},
        {"operator cancels before the confirmation", true, 10, true, -1, End::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferRig rig;
        rig.useBitmap(1, Gradient(16, 4));
        rig.ask.okAnswers = {c.ok};
        rig.onTick = [&rig, &c] {
            // Clicks cancel at tick 5, before the device's confirmation at tick 10.
            if (c.cancelDuringErase && rig.ticks == 5)
                rig.download.btn_download_Click();
            if (rig.ticks == c.confirmAtTick)
                rig.events.publish(Erased{});
        };
        EXPECT_EQ(rig.sendLogo(), c.end);
        ASSERT_FALSE(rig.ask.questions.isEmpty());
        EXPECT_EQ(rig.ask.questions.first().first, QStringLiteral("Are You Sure?"));
        EXPECT_EQ(
            rig.ask.questions.first().second,
            QStringLiteral("Caution, This action will erase the currently selected image and \r\n will "
                           "download and store the new image.\r\nIf download fails, cycle the power on the "
                           "RORU and repeat."));
        // A declined question must send nothing at all, not even the erase.
        if (!c.ok) {
            EXPECT_TRUE(rig.sent.isEmpty());
            continue;
        }
        ASSERT_FALSE(rig.sent.isEmpty());
        EXPECT_EQ(rig.sent.first(), QByteArray("    BGE    "));
        const qsizetype bgw = rig.sent.indexOf("    BGW");
        if (c.bgwAfterTicks < 0) {
            EXPECT_EQ(bgw, -1);
            EXPECT_EQ(rig.ask.questions.last(),
                      qMakePair(QStringLiteral("Aborted"),
                                QStringLiteral("Process canceled during erase sequence. ")));
        } else {
            ASSERT_GE(bgw, 0);
            // "    BGW" is sent on the tick of the confirmation, or at tick 400 when no
            // confirmation comes.
            EXPECT_EQ(rig.sentTicks[bgw], c.bgwAfterTicks);
            EXPECT_EQ(rig.sent.last(), LogoDownload::EndOfImageCommand());
        }
        EXPECT_FALSE(rig.form.transfer.ProgressBar1.visible);
        EXPECT_FALSE(rig.download.busy());
    }
}

TEST_F(DownloadTest, MonochromeLogoGoesOutAsTwoFieldsBetweenTakeAndFadeCommands) {
    struct Case {
        bool takeOn;
        bool negative;
    };
    // Covers TAKE on without negation, and TAKE off with negation. AT1 must appear only in the
    // first.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "take " << c.takeOn << " negative " << c.negative);
        TransferRig rig;
        rig.model.setHdFlag(false);
        rig.model.setModelNumber(4);
        rig.images.LogoHeight = 64;
        rig.form.strip.optLOGO[2].value = true;
        ImageState::LogoBytes& logo = rig.images.LogoStore[2];
        for (int i = 0; i < ImageState::kLogoBytes; ++i)
            logo[std::size_t(i)] = std::uint8_t(i * 7 + i / 32);
        rig.form.panel.optTAKE.backColour = c.takeOn ? colours::Green : colours::ButtonFace;
        rig.form.panel.hscrFade.value = 30;
        rig.form.panel.NEGATE.value = c.negative ? 1 : 0;
        rig.run([&rig] { rig.download.mnuDownloadLogotoRam_Click(); });

        // Expected order: reset, fade to zero, TAKE off, load, then the two fields, then TAKE on
        // again if it was on, and the fade restored twice.
        QList<QByteArray> expected{"ARS    ", QByteArray("AFR\0", 4), "AT0", "ALD"};
        // A negated logo goes out with every byte inverted.
        const std::uint8_t mask = c.negative ? 0xFF : 0x00;
        // The two fields: even rows from 62 down to 0, then odd rows from 63 down to 1. Each row
        // is 32 bytes.
        for (int top : {62, 63}) {
            for (int row = top; row >= 0; row -= 2) {
                QByteArray line;
                for (int i = 0; i < 32; ++i)
                    line += char(logo[std::size_t(row * 32 + i)] ^ mask);
                expected << line;
            }
        }
        if (c.takeOn)
            expected << "AT1";
        // The fade scroll is 30, so 100 - 30 = 70, sent as the byte 0x46.
        expected << QByteArray("AFR\x46") << QByteArray("AFR\x46"); // 100 - 30
        EXPECT_EQ(rig.sent, expected);
        // Waits between the commands, in ticks.
        EXPECT_EQ(rig.sentTicks[1] - rig.sentTicks[0], 12);
        EXPECT_EQ(rig.sentTicks[2] - rig.sentTicks[1], 10);
        EXPECT_EQ(rig.sentTicks[3] - rig.sentTicks[2], 10);
        EXPECT_EQ(rig.sentTicks[4] - rig.sentTicks[3], 2);
        const qsizetype restore = rig.sent.size() - 2;
        // The two fade commands at the end are 12 ticks apart.
        EXPECT_EQ(rig.sentTicks[restore + 1] - rig.sentTicks[restore], 12);
        EXPECT_FALSE(rig.session.transferring());
        EXPECT_FALSE(rig.form.transfer.ProgressBar1.visible);
    }
}

TEST_F(DownloadTest, ThirtyTwoRowLogoFillsTheUpperHalfOfTheFields) {
    model.setHdFlag(false);
    model.setModelNumber(4);
    images.LogoHeight = 32;
    form.strip.optLOGO[1].value = true;
    ImageState::LogoBytes& logo = images.LogoStore[1];
    for (int i = 0; i < ImageState::kLogoBytes; ++i)
        logo[std::size_t(i)] = i < 1024 ? std::uint8_t(1 + i % 200) : 0xEE; // beyond row 31: an older logo
    run([&] { download.PicToQX(); });

    const qsizetype ald = sent.indexOf("ALD");
    ASSERT_GE(ald, 0);
    const QList<QByteArray> lines = sent.mid(ald + 1, 64);
    for (int k = 0; k < 64; ++k) {
        // Line k maps back to a frame row: the even field first (62, 60, ...), then the odd field
        // (63, 61, ...).
        const int frameRow = k < 32 ? 62 - 2 * k : 63 - 2 * (k - 32);
        QByteArray expected(32, '\0');
        // A 32-row logo fills frame rows 32 to 63 from its own rows 0 to 31. Lower frame rows go
        // out as zeros. For example, frame row 62 carries logo row 30.
        if (frameRow >= 32)
            for (int i = 0; i < 32; ++i)
                expected[i] = char(logo[std::size_t((frameRow - 32) * 32 + i)]);
        EXPECT_EQ(lines[k], expected) << "line " << k << ", frame row " << frameRow;
    }
}

TEST_F(DownloadTest, TextFileHoldsTwoRowsPerLineAndTheNextSendIsARealDownload) {
    useBitmap(1, Gradient(128, 64));
    form.strip.lblLogoName[1].caption = QStringLiteral("logo.bmp");
    const QString previous = QDir::currentPath();
    // The text file is written in the current directory, so the test switches to its temporary
    // directory and restores the previous one afterwards.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    run([&] { download.mnuXilinxLogo_Click(); });
    QDir::setCurrent(previous);

    // Writing the text file must put nothing on the port.
    EXPECT_TRUE(sent.isEmpty());
    QFile file(dir.filePath(QStringLiteral("logo.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // 64 rows at two rows per line give 32 lines. Splitting after the final newline adds an empty
    // 33rd entry.
    ASSERT_EQ(lines.size(), 33); // the last line ends the file
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i < 32; ++i) {
        const QByteArray& line = lines[i];
        // Lines are numbered in two-digit upper-case hex.
        EXPECT_TRUE(line.startsWith("BOXROM.INIT_" +
                                    QByteArray::number(i, 16).toUpper().rightJustified(2, '0') + " = 256'h"))
            << line.constData();
        // Each line ends with " ,", except the last, which ends with " ;". Every line is
        // terminated by "\r\n".
        EXPECT_TRUE(line.endsWith(i == 31 ? " ;\r" : " ,\r")) << line.constData();
        // The prefix "BOXROM.INIT_nn = 256'h" is 22 characters and the suffix is 3. That leaves 64
        // hex digits, or 256 bits: two rows of 128 one-bit pixels.
        EXPECT_EQ(line.size() - 22 - 3, 64) << line.constData();
    }

    ask.okAnswers = {true};
    onTick = [&] {
        if (sent.size() == 1)
            events.publish(Erased{});
    };
    run([&] { download.mnuDownloadLogotoRam_Click(); });
    // Exporting the text file must not leave anything behind that stops the following download
    // from sending its image.
    EXPECT_EQ(sent.count("    BGW"), 1);
}

TEST(BlockMemoryTextTest, LeftmostPixelIsTheLowBitOfTheRightmostDigits) {
    // Two rows of 16: the top row's pixel 0 and the bottom row's pixel 15 are set (a word with a second
    // byte above 0); a third row makes the height odd.
    std::vector<std::int32_t> words(48, 0x0080);
    // A pixel is set when its word's second byte is above zero, so the 0x0080 filler reads as
    // clear.
    words[32] = 0x0100;      // top row (file row 2), x = 0
    words[16 + 15] = 0x2A00; // middle row (file row 1), x = 15
    words[7] = 0x0100;       // bottom row (file row 0), x = 7
    // The top and middle rows share the first line as eight hex digits. The odd bottom row goes
    // alone as four digits on the last line, where x = 7 gives 0x0080, leftmost pixel in the low
    // bit.
    EXPECT_EQ(LogoDownload::BlockMemoryText(words, 16, 3),
              QByteArray("BOXROM.INIT_00 = 256'h00018000 ,\r\nBOXROM.INIT_01 = 256'h0080 ;\r\n"));
}

TEST_F(DownloadTest, ClosingTheWindowMidTransferStopsAtOnceAndStillEndsTheImage) {
    useBitmap(1, Gradient(64, 40));
    int ticksAtAbort = -1;
    qsizetype linesAtAbort = 0;
    onTick = [&] {
        if (ticksAtAbort < 0 && sent.size() >= 8) {
            ticksAtAbort = ticks;
            linesAtAbort = sent.size() - 1;
            // The close reports that it interrupted a running transfer.
            EXPECT_TRUE(download.abortForShutdown());
        }
    };
    run([&] { download.PicToQX(); });
    // The transfer ends inside the close itself, without waiting for another tick.
    EXPECT_EQ(ticks, ticksAtAbort) << "no further tick is waited for";
    EXPECT_EQ(sent.last(), LogoDownload::EndOfImageCommand());
    // The close sent the end command itself, and the transfer must not send a second one
    // afterwards.
    EXPECT_EQ(count(LogoDownload::EndOfImageCommand()), 1);
    EXPECT_EQ(imageLines().size(), linesAtAbort);
    EXPECT_EQ(sentTicks.last(), ticksAtAbort) << "sent from the close itself, ahead of the port closing";
    EXPECT_FALSE(download.busy());
    EXPECT_FALSE(session.transferring());

    const qsizetype before = sent.size();
    // After the close, both menu entries must refuse to start.
    download.mnuDownloadLogotoRam_Click();
    download.mnu_Erase_RORU_Logo_Click();
    EXPECT_EQ(sent.size(), before) << "nothing starts once the window closes";
}

TEST_F(DownloadTest, ClosingDuringTheEraseWaitEndsItWithoutDownloading) {
    useBitmap(1, Gradient(16, 4));
    ask.okAnswers = {true};
    onTick = [&] {
        if (ticks == 20)
            download.abortForShutdown();
    };
    // Closing during the erase wait ends the run on tick 20, with the erase as the only command
    // sent.
    run([&] { download.mnuDownloadLogotoRam_Click(); });
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(sent, QList<QByteArray>{"    BGE    "});
}

TEST_F(DownloadTest, ClosingDuringAMonochromeDownloadStillDeliversTheWholeLogoAndRestoresTheDevice) {
    model.setHdFlag(false);
    model.setModelNumber(4);
    images.LogoHeight = 64;
    form.strip.optLOGO[1].value = true;
    form.panel.optTAKE.backColour = colours::Green;
    onTick = [&] {
        if (ticks == 3)
            download.abortForShutdown();
    };
    run([&] { download.PicToQX(); });
    EXPECT_EQ(ticks, 3);
    const qsizetype ald = sent.indexOf("ALD");
    ASSERT_GE(ald, 0);
    // Closing during a monochrome download still sends all 64 rows, then AT1 and the fade twice,
    // so the device is not left with TAKE off and the fade at zero.
    EXPECT_EQ(sent.size(), ald + 1 + 64 + 3) << "64 lines, TAKE on again and the fade twice";
    EXPECT_EQ(sent[ald + 65], QByteArray("AT1"));
}

TEST_F(DownloadTest, NoSecondTransferStartsInsideTheWaitsOfARunningOne) {
    useBitmap(1, Gradient(16, 4));
    ask.okAnswers = {true, true};
    onTick = [&] {
        if (ticks == 5) {
            // Every entry tried during the running transfer's erase wait must be refused without
            // asking or sending.
            download.PicToQX(); // the diagnostics menu's download
            download.mnu_Erase_RORU_Logo_Click();
            download.mnuXilinxLogo_Click();
            download.mnuDownloadLogotoRam_Click();
        }
        if (ticks == 8)
            events.publish(Erased{});
    };
    run([&] { download.mnuDownloadLogotoRam_Click(); });
    EXPECT_EQ(sent.count("    BGE    "), 1);
    EXPECT_EQ(sent.count("    BGW"), 1);
    // The running transfer's erase question is the only question asked.
    EXPECT_EQ(ask.questions.size(), 1);
}

TEST_F(DownloadTest, EraseAsksFirstAndWaitsForTheConfirmation) {
    struct Case {
        const char* name;
        bool linkReady;
        bool portOpen;
        bool ok;
        int confirmAtTick;
        int expectedTicks;
        bool sendsErase;
    };
    const QList<Case> cases{
        {"link not ready", false, true, true, -1, 0, false}, {"port closed", true, false, true, -1, 0, false},
        {"cancelled", true, true, false, -1, 0, false},      {"confirmed", true, true, true, 30, 30, true},
        {"no reply", true, true, true, -1, 400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferRig rig;
        rig.session.setReady(c.linkReady);
        if (!c.portOpen)
            rig.port.close();
        rig.ask.okAnswers = {c.ok};
        int progressAt200 = -1;
        rig.onTick = [&] {
            if (rig.ticks == c.confirmAtTick)
                rig.events.publish(Erased{});
            if (rig.ticks == 200)
                progressAt200 = rig.form.transfer.ProgressBar1.value;
        };
        rig.run([&rig] { rig.download.mnu_Erase_RORU_Logo_Click(); });
        EXPECT_EQ(rig.ticks, c.expectedTicks);
        EXPECT_EQ(rig.sent, c.sendsErase ? QList<QByteArray>{"    BGE    "} : QList<QByteArray>{});
        if (c.linkReady && c.portOpen) {
            EXPECT_EQ(rig.ask.questions.first(),
                      qMakePair(QStringLiteral("Are You Sure?"),
                                QStringLiteral("Are you sure you want to erase the selected logo?")));
        }
        if (!c.portOpen) {
            EXPECT_EQ(rig.errorText(), QStringLiteral("No Valid COM Port Selected"));
            EXPECT_EQ(rig.ask.beeps, 1);
        }
        if (c.expectedTicks == 400) {
            EXPECT_EQ(progressAt200, 50);
        }
        EXPECT_FALSE(rig.form.transfer.ProgressBar1.visible);
    }
}

TEST_F(DownloadTest, NothingReopensThePortOnceTheClosingWindowHasClosedIt) {
    useBitmap(1, Gradient(64, 40));
    onTick = [&] {
        // Closes the port right after the abort, on the same tick, and checks whether anything
        // reopens it to send more.
        if (sent.size() >= 8 && port.isOpen()) {
            download.abortForShutdown();
            port.close(); // the unload step closes the port before the handler below resumes
        }
    };
    run([&] { download.PicToQX(); });
    EXPECT_EQ(sent.last(), LogoDownload::EndOfImageCommand()) << "queued by the close itself";
    EXPECT_EQ(count(LogoDownload::EndOfImageCommand()), 1);

    TransferRig mono;
    mono.model.setHdFlag(false);
    mono.model.setModelNumber(4);
    mono.images.LogoHeight = 64;
    mono.form.strip.optLOGO[1].value = true;
    qsizetype sentAtClose = -1;
    mono.onTick = [&mono, &sentAtClose] {
        if (mono.ticks == 3) {
            mono.download.abortForShutdown();
            sentAtClose = mono.sent.size();
            mono.port.close();
        }
    };
    mono.run([&mono] { mono.download.PicToQX(); });
    EXPECT_EQ(mono.sent.first(), QByteArray("ARS    "));
    // The monochrome close sent the remaining rows and restore commands itself, so nothing may be
    // sent after the port closed.
    EXPECT_EQ(mono.sent.size(), sentAtClose) << "the close sent the rest; nothing follows it";
}

TEST_F(DownloadTest, AClickDuringTheEraseWaitRunsAfterTheMenuHandlerHasReturned) {
    useBitmap(1, Gradient(16, 4));
    ask.okAnswers = {true};
    bool handlerReturned = false;
    bool clickedMidway = false;
    // The operator's CANCEL, posted while the menu entry runs: it must find the download waiting for the
    // erase, never run inside that wait.
    QMetaObject::invokeMethod(
        &session,
        [&] {
            clickedMidway = handlerReturned && download.busy() && download.waitTicksLeft() > 0;
            download.btn_download_Click();
        },
        Qt::QueuedConnection);
    download.mnuDownloadLogotoRam_Click();
    handlerReturned = true;
    // The menu handler returns during the erase wait. The download carries on from events and
    // ticks, not inside the handler.
    EXPECT_TRUE(download.busy()) << "the handler returned with the erase still unconfirmed";
    EXPECT_EQ(sent, QList<QByteArray>{"    BGE    "});
    EXPECT_TRUE(form.transfer.ProgressBar1.visible);

    // Runs the queued click. It must find the download waiting on the erase and register the
    // cancel.
    QCoreApplication::processEvents();
    EXPECT_TRUE(clickedMidway);
    // A second start is refused without asking, because the first download is still busy.
    download.mnuDownloadLogotoRam_Click();
    EXPECT_EQ(ask.questions.size(), 1) << "a second download is refused while one runs";

    onTick = [&] {
        if (ticks == 3)
            events.publish(Erased{});
    };
    std::optional<LogoDownload::DownloadEnd> end;
    QObject::connect(&download, &LogoDownload::finished,
                     [&end](LogoDownload::DownloadEnd how) { end = how; });
    // Pumps ticks until the download ends. The confirmation at tick 3 lets the pending cancel end
    // it as Failed, with no "    BGW" sent.
    while (download.busy())
        pump.pump();
    EXPECT_EQ(end, LogoDownload::DownloadEnd::Failed);
    EXPECT_EQ(ticks, 3) << "the cancel took effect once the device had confirmed the erase";
    EXPECT_EQ(ask.questions.last(), qMakePair(QStringLiteral("Aborted"),
                                              QStringLiteral("Process canceled during erase sequence. ")));
    EXPECT_EQ(sent.count("    BGW"), 0);
}

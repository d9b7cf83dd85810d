/*
 * Sends logos to the emulated generator and reads them back with the program's own download and
 * upload commands, checking both the bytes the device stores and the bitmap files written back.
 * The fixture's start opens the emulator as a given model, stores that model, starts the program
 * and waits for the link. writeFile places a bitmap in the temporary directory, and openLogo
 * queues its path as the file dialog's answer and opens it as the current logo. Confirmations and
 * file choices come from the queued ask.okAnswers and ask.fileAnswers, and pump.afterTick lets a
 * test act between ticks while a transfer runs.
 */
#include "image/BitmapWriter.h"
#include "image/LogoDownload.h"
#include "image/LogoLoader.h"
#include "image/LogoUpload.h"
#include "support/EmulatedDeviceFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

/// Logo transfers through the program's own composition against the emulated logo generator on a
/// pseudo-terminal. The transfers' waits run through the line pump: the line carries each step's bytes
/// before one virtual tick passes.
class LogoTransfer : public ::testing::Test, protected test::EmulatedDeviceFixture {
protected:
    // Like the other fixtures, it skips when no pseudo-terminal device can be opened, and it only
    // returns once the link is ready, so every test starts with a usable line.
    void start(int model) {
        QString reason;
        if (!openDevice(model, reason))
            GTEST_SKIP() << reason.toStdString();
        store.set(QStringLiteral("QX_Model"), QString::number(model));
        EmulatedDeviceFixture::start();
        ASSERT_TRUE(tickUntil([&] { return link().ready(); }));
    }

    // A failed save is only an EXPECT, so the path is still returned and the later open reports
    // the missing file.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(SaveWholeFile(path, bytes, error)) << error.toStdString();
        return path;
    }

    /// "&Open Logo File" for the current slot, the operator choosing this file.
    bool openLogo(const QString& path) {
        // The queued answer is taken by the open dialog in place of an operator's choice.
        ask.fileAnswers = {path};
        // Cleared first, so any caption seen after the call belongs to this open attempt.
        form().error.lblErrMsg.caption.clear();
        // Starts as NotChosen; only Loaded counts as a successful open.
        LogoLoader::OpenEnd end = LogoLoader::OpenEnd::NotChosen;
        program->handle([&] { end = program->loader().openLogoFile(); });
        return end == LogoLoader::OpenEnd::Loaded;
    }

    // QTemporaryDir removes its directory with the fixture, taking the written and uploaded
    // bitmaps with it.
    QTemporaryDir dir;
};

/// Moderate colours in blocks two pixels wide, as the luma/chroma pairs carry them.
std::vector<std::uint8_t> TestPicture(int width, int height) {
    static const int colours[][3] = {
        {200, 100, 50}, {60, 160, 90}, {120, 120, 200}, {180, 180, 70}, {90, 40, 140}};
    std::vector<std::uint8_t> bgr;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The colour changes every 8 columns and every 4 rows; for example x 8, y 0 and x 0, y
            // 4 both use entry 1, and x 40, y 0 wraps back to entry 0. Channels are pushed blue,
            // green, red.
            const int* c = colours[(x / 8 + y / 4) % 5];
            bgr.push_back(std::uint8_t(c[2]));
            bgr.push_back(std::uint8_t(c[1]));
            bgr.push_back(std::uint8_t(c[0]));
        }
    }
    return bgr;
}

} // namespace

TEST_F(LogoTransfer, HdLogoComesBackFromTheDeviceWithinTheConversionLosses) {
    start(5);
    constexpr int kWidth = 64;
    constexpr int kHeight = 24;
    const std::vector<std::uint8_t> picture = TestPicture(kWidth, kHeight);
    QString path = writeFile(QStringLiteral("station.bmp"), TrueColourBitmap(kWidth, kHeight, picture));
    ASSERT_TRUE(openLogo(path)) << form().error.lblErrMsg.caption.toStdString();

    // The queued true answers the confirmation the download asks for.
    ask.okAnswers = {true};
    runTransfer([&] { program->download().mnuDownloadLogotoRam_Click(); });
    ASSERT_TRUE(tickUntil([&] { return generator->state().images.count(1) == 1; }));
    // Two bytes per pixel: 64 x 24 gives 3072 stored bytes.
    EXPECT_EQ(generator->state().images.at(1).size(), 2 * kWidth * kHeight);
    EXPECT_FALSE(link().transferring());

    const QString uploaded = dir.filePath(QStringLiteral("back.bmp"));
    ask.okAnswers = {true};
    ask.fileAnswers = {uploaded};
    program->handle([&] { program->upload().mnuUpLoadLogo_Click(); });
    ASSERT_TRUE(tickUntil([&] { return QFile::exists(uploaded); }))
        << form().link.lblUpLoadStatus.caption.toStdString();
    EXPECT_FALSE(link().uploading(LinkSession::Upload::Hd));

    BitmapImage image;
    QString error;
    ASSERT_TRUE(LoadBitmapImage(uploaded, image, error)) << error.toStdString();
    ASSERT_EQ(image.headers.width, kWidth);
    ASSERT_EQ(image.headers.height, kHeight);
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The first two words of the top row carry the image's size, not colours.
            if (y == kHeight - 1 && x < 2)
                continue;
            for (int c = 0; c < 3; ++c) {
                // Bitmap rows run bottom first, so file row y holds picture row kHeight - 1 - y;
                // row 0 of the file is picture row 23.
                const int original = picture[std::size_t(((kHeight - 1 - y) * kWidth + x) * 3 + c)];
                worst = std::max(worst, std::abs(int(image.row(y)[x * 3 + c]) - original));
            }
        }
    }
    // Up to 4 levels per channel are allowed for the round trip through luma/chroma pairs.
    EXPECT_LE(worst, 4);
}

TEST_F(LogoTransfer, MonochromeLogoComesBackBitForBit) {
    start(4);
    // 64 rows fills the device's logo, and 32 rows checks how a shorter logo is placed.
    for (const int rows : {64, 32}) {
        SCOPED_TRACE(rows);
        // A one-bit file of the logo's own rows: black and white palette, 32 bytes a row, bottom row first.
        QByteArray file = OneBitLogoBitmap(ImageState::LogoBytes{}, true);
        QByteArray bits;
        for (int i = 0; i < rows * 32; ++i)
            bits += char((i * 29 + i / 32 * 3) & 0xFF);
        // 62 bytes is the 14-byte file header, the 40-byte info header and two 4-byte palette
        // entries; truncating drops the rows beyond the test's count.
        file.replace(62, bits.size(), bits);
        file.truncate(62 + bits.size());
        // Offset 22 is the low byte of the bitmap height.
        file[22] = char(rows);
        // Offsets 2 and 3 are the low bytes of the file size: 62 + 2048 = 2110 is 0x3E, 0x08, and
        // 62 + 1024 = 1086 for 32 rows.
        file[2] = char((62 + bits.size()) & 0xFF);
        file[3] = char((62 + bits.size()) >> 8);
        QString path = writeFile(QStringLiteral("mono%1.bmp").arg(rows), file);
        ASSERT_TRUE(openLogo(path)) << form().error.lblErrMsg.caption.toStdString();

        runTransfer([&] { program->download().mnuDownloadLogotoRam_Click(); });
        EXPECT_FALSE(link().transferring());
        ASSERT_TRUE(tickUntil([&] { return generator->state().images.count(1) == 1; }));

        const QString uploaded = dir.filePath(QStringLiteral("back%1.bmp").arg(rows));
        ask.okAnswers = {true};
        ask.fileAnswers = {uploaded};
        program->handle([&] { program->upload().mnuUpLoadLogo_Click(); });
        ASSERT_TRUE(tickUntil([&] { return QFile::exists(uploaded); }, 1200))
            << form().link.lblUpLoadStatus.caption.toStdString();

        QFile back(uploaded);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        const QByteArray returned = back.readAll();
        // The upload always returns the device's full 64 rows: 62 + 64 x 32 = 2110 bytes.
        ASSERT_EQ(returned.size(), 2110);
        // A 32-row logo is the upper half of the device's 64 rows; the lower half comes back clear.
        const QByteArray upper = returned.mid(62 + (64 - rows) * 32);
        EXPECT_EQ(upper, bits);
        if (rows == 32) {
            EXPECT_EQ(returned.mid(62, 32 * 32), QByteArray(32 * 32, '\0'));
        }
        // Clearing the stored images lets the next pass wait for slot 1 to hold its own image.
        generator->state().images.clear();
    }
}

TEST_F(LogoTransfer, ClosingMidDownloadStillEndsTheImageAndTheDeviceListensAgain) {
    start(5);
    const std::vector<std::uint8_t> picture = TestPicture(128, 64);
    QString path = writeFile(QStringLiteral("large.bmp"), TrueColourBitmap(128, 64, picture));
    ASSERT_TRUE(openLogo(path));
    device.clearReceived();
    // Aborts once more than 2000 bytes have reached the device, while the image is still being
    // sent.
    pump.afterTick = [&] {
        if (device.received().size() > 2000)
            program->download().abortForShutdown();
    };
    runTransfer([&] { program->download().PicToQX(); });
    // Removed so that later ticks in the test do not abort anything.
    pump.afterTick = nullptr;
    EXPECT_FALSE(program->download().busy());
    ASSERT_TRUE(tickUntil([&] { return eventCount<TransferFailed>() > 0; }))
        << "the device ended its write mode and refused the short image";
    // The cut-short image is refused, so slot 1 stays empty.
    EXPECT_EQ(generator->state().images.count(1), 0u);
    // Counting settings reports before the request shows that a reply parsed after the abort is a
    // new one.
    const qsizetype reports = eventCount<SettingsReport>();
    program->SendCom("ARS    ");
    ASSERT_TRUE(tickUntil([&] { return eventCount<SettingsReport>() > reports; })) << "settings reply parsed";
}

TEST_F(LogoTransfer, LargeHdDownloadRunsOnOnePortOpening) {
    // 480 x 270 words take about 270 s on the line, far longer than the link's 20 s of tolerated silence:
    // every line that leaves the port must count as a sign of life, or the port is re-opened mid-image.
    start(5);
    constexpr int kWidth = 480;
    constexpr int kHeight = 270;
    const QString path = writeFile(QStringLiteral("wide.bmp"),
                                   TrueColourBitmap(kWidth, kHeight, TestPicture(kWidth, kHeight)));
    ASSERT_TRUE(openLogo(path)) << form().error.lblErrMsg.caption.toStdString();
    // Opening count before the download; any re-open during it would raise this number.
    const int opens = port.opens();
    const std::int64_t started = time.elapsedMilliseconds();
    // Reset so the count afterwards shows only work run during this transfer.
    pump.pendingRuns = 0;

    ask.okAnswers = {true};
    runTransfer([&] { program->download().mnuDownloadLogotoRam_Click(); });
    // Kept in a variable so the re-open check below reports even if the image never arrives.
    const bool stored = tickUntil([&] { return generator->state().images.count(1) == 1; });
    EXPECT_EQ(port.opens(), opens) << "the port was re-opened during the download";
    ASSERT_TRUE(stored);
    // 250,000 ms of virtual time shows the lines were sent at line pace rather than at once.
    EXPECT_GT(time.elapsedMilliseconds() - started, 250'000) << "the lines were paced to the line";
    // 480 x 270 pixels at two bytes each is 259,200 bytes.
    EXPECT_EQ(generator->state().images.at(1).size(), 2 * kWidth * kHeight);
    EXPECT_TRUE(port.isOpen());
    EXPECT_FALSE(link().transferring());
    EXPECT_GT(pump.pendingRuns, 0) << "the window kept working while the image was converted";
}

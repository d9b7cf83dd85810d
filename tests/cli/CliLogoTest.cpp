/*
 * Checks that the tool's logo commands (send-logo, get-logo, erase, convert) put the same bytes on
 * the emulated device's line as the window's core does for the same operation, and change the same
 * stored settings. Each test first runs the tool in this process through the fixture's CliBench.
 * It then replays the operation with RunInWindow, through onSlotTwo, which picks logo 2 on the
 * panel first and, when asked, queues the device's erase confirmation on the fake port. Stored
 * snapshots taken before the tool runs are diffed with ChangedValues and compared with what the
 * window changed. Refused files, formats and slots are checked by exit code and message.
 */
#include "cli/CliHarness.h"

#include "control/ControlPanel.h"
#include "image/BitmapFile.h"
#include "image/BitmapWriter.h"
#include "image/LogoDownload.h"
#include "image/LogoLoader.h"
#include "image/LogoUpload.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <utility>

using namespace hdv;
using namespace hdv::test;

namespace {

using CliLogo = ToolAgainstDevice;

// The device's answer after erasing an image; it names image 2 to match the slot that onSlotTwo
// selects.
const QByteArray kErased("BGERA image 2 erased\r\n");

/// The window's side of one logo operation on slot 2: the strip's logo 2 first, then the operation. The
/// device's erase confirmation is queued on the fake line beforehand, as the real device answers at once.
std::function<void(ProgramFixture&)> onSlotTwo(const std::function<void(ProgramFixture&)>& operation,
                                               bool erases) {
    // The lambda captures operation and erases by value, so the returned function still works
    // after the caller's temporary operation is gone.
    return [operation, erases](ProgramFixture& w) {
        // Picking logo 2 on the strip sets the slot the window's operation works on, which matches
        // the tool's --slot 2.
        w.vistrel().panel().optLOGO_Click(2);
        // Queued before operation(w) runs, so the confirmation is already on the fake line to be
        // read during the operation.
        if (erases)
            w.port.feed(kErased);
        operation(w);
    };
}

// A file that cannot be opened gives an empty array, so a missing output compares unequal to a
// non-empty slice instead of stopping the test here.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(CliLogo, SendLogoPutsTheWindowsDownloadOnTheLineWithProgressAndWaitsForTheDevice) {
    // A one-colour 24-bit bitmap of 64 by 20 pixels in the default colours.
    const QString logo = bench.bitmap(QStringLiteral("station.bmp"), 64, 20);
    // Taken before the run, so ChangedValues sees only what the tool itself changed.
    const StoredValues before = bench.stored();
    const ToolRun run = bench.run({"send-logo", "--slot", "2", logo});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Image 2 has been downloaded and saved.")))
        << run.err.toStdString();
    // The progress line must show a percentage and a remaining time under ten seconds, in the form
    // 0:0N.
    EXPECT_TRUE(
        run.err.contains(QRegularExpression(QStringLiteral("Sending Image +[0-9]+%  0:0[0-9] remaining"))))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("100%"))) << run.err.toStdString();
    // The emulator now holds exactly one image in slot 2.
    ASSERT_EQ(bench.generator.state().images.count(2), 1u);

    // The window run queues the erase confirmation (erases is true), matching the device that
    // answered the tool's download.
    const WindowRun window = RunInWindow(initial, onSlotTwo(
                                                      [&logo](ProgramFixture& w) {
                                                          // fileAnswers gives the window's open-file dialog
                                                          // the same bitmap path the tool was given.
                                                          w.ask.fileAnswers = {logo};
                                                          w.vistrel().loader().mnuOpenLogoFile_Click();
                                                          w.vistrel().download().mnuDownloadLogotoRam_Click();
                                                      },
                                                      true));
    const QByteArray line = bench.device.received();
    // Comparing the sizes first gives a readable failure before the byte-for-byte comparison.
    EXPECT_EQ(line.size(), window.sent.size());
    EXPECT_TRUE(line == window.sent) << "the same bytes as the window's download";
    // Both sides must change the same keys to the same values; added keys count as changes.
    EXPECT_EQ(ChangedValues(before, bench.stored()), window.changed) << "slot, slot bitmap and recent files";
    EXPECT_EQ(bench.stored().value(QStringLiteral("BMPpath2")), logo);

    // The offline conversion writes exactly the words that the download put on the line.
    const QString words = bench.scratch(QStringLiteral("station.words"));
    // convert works offline, so the run is made without --port.
    const ToolRun convert = bench.run({"convert", logo, "-o", words}, false);
    ASSERT_EQ(convert.code, 0) << convert.err.toStdString();
    // The pixel words start right after the first "    BGW" marker, which is 7 characters long
    // (four spaces and BGW). The slice that follows is 64 × 20 × 2 = 2560 bytes, two per pixel.
    const qsizetype start = line.indexOf("    BGW") + 7;
    EXPECT_TRUE(line.mid(start, 64 * 20 * 2) == fileBytes(words));
    EXPECT_TRUE(line.endsWith(LogoDownload::EndOfImageCommand()));
}

TEST_F(CliLogo, GetLogoSavesWhatTheDeviceHoldsAndEraseEmptiesTheSlot) {
    const QString logo = bench.bitmap(QStringLiteral("station.bmp"), 64, 20);
    // Slot 2 must hold a logo before get-logo can read one back.
    ASSERT_EQ(bench.run({"send-logo", "--slot", "2", logo}).code, 0);

    const QString back = bench.scratch(QStringLiteral("back.bmp"));
    // Cleared so that only get-logo's bytes are compared with the window's upload.
    bench.device.clearReceived();
    const ToolRun get = bench.run({"get-logo", "--slot", "2", back});
    ASSERT_EQ(get.code, 0) << get.err.toStdString();
    // An upload gets no erase confirmation queued, so erases is false.
    const WindowRun window = RunInWindow(
        initial, onSlotTwo([](ProgramFixture& w) { w.vistrel().upload().mnuUpLoadLogo_Click(); }, false));
    EXPECT_EQ(bench.device.received(), window.sent);
    // The saved file must read back as a 24-bit bitmap of the size that was sent, 64 by 20.
    const BitmapHeaderRead saved = ReadBitmapHeaders(back);
    ASSERT_EQ(saved.status, BitmapHeaderRead::Status::Read);
    EXPECT_EQ(saved.headers.width, 64);
    EXPECT_EQ(saved.headers.height, 20);
    EXPECT_EQ(saved.headers.bitCount, 24);

    // Cleared again so that only the erase command's bytes are compared.
    bench.device.clearReceived();
    const ToolRun erase = bench.run({"erase", "--slot", "2"});
    ASSERT_EQ(erase.code, 0) << erase.err.toStdString();
    EXPECT_TRUE(erase.err.contains(QStringLiteral("Image 2 is now erased."))) << erase.err.toStdString();
    const WindowRun windowErase = RunInWindow(
        initial,
        onSlotTwo([](ProgramFixture& w) { w.vistrel().download().mnu_Erase_RORU_Logo_Click(); }, true));
    EXPECT_EQ(bench.device.received(), windowErase.sent);
    // After the erase the emulator holds no image in slot 2.
    EXPECT_EQ(bench.generator.state().images.count(2), 0u);

    const QString none = bench.scratch(QStringLiteral("none.bmp"));
    // Reading an empty slot exits with code 1, and the test checks that no file is written.
    const ToolRun empty = bench.run({"get-logo", "--slot", "2", none});
    EXPECT_EQ(empty.code, 1) << "an empty slot gives nothing to save";
    EXPECT_TRUE(empty.err.contains(QStringLiteral("no logo"))) << empty.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));
}

TEST_F(CliLogo, ARefusedOrUnreadableLogoIsReportedWithItsExitCode) {
    // Colour codes of a 24-bit image carry no size words, which this device takes for a broken transfer.
    const QString logo = bench.bitmap(QStringLiteral("station.bmp"), 64, 20);
    // No --slot is given here; the device refuses the transfer and the tool exits with code 1.
    const ToolRun refused = bench.run({"--format", "rgb", "send-logo", logo});
    EXPECT_EQ(refused.code, 1) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Task incomplete"))) << refused.err.toStdString();

    bench.device.clearReceived();
    // A width of 63 is odd and is refused with code 2. Because the line was cleared just before,
    // the check below shows that nothing at all went out.
    const ToolRun odd = bench.run({"send-logo", bench.bitmap(QStringLiteral("odd.bmp"), 63, 20)});
    EXPECT_EQ(odd.code, 2) << odd.err.toStdString();
    EXPECT_TRUE(odd.err.contains(QStringLiteral("Width must be divisible by 2"))) << odd.err.toStdString();
    EXPECT_TRUE(bench.device.received().isEmpty()) << "a refused file sends nothing";

    // Slot 7 is refused as a usage error, code 2.
    const ToolRun beyond = bench.run({"erase", "--slot", "7"});
    EXPECT_EQ(beyond.code, 2) << beyond.err.toStdString();
}

TEST_F(CliLogo, AMonochromeLogoGoesOutInTwoFieldsWithoutAConfirmation) {
    // Resets the emulator to the factory state of model 7 before anything is sent.
    bench.generator.state() = emu::DeviceState::factory(7);
    // The procedure asks for the device's settings and restores its fade from them; the window's stored
    // fade is the device's, so both sides restore the same.
    const int deviceFade = bench.generator.state().fade;
    for (const auto& [key, value] :
         {std::pair{QStringLiteral("QX_Model"), QStringLiteral("7")},
          std::pair{QStringLiteral("Slider-FADE"), QString::number(100 - deviceFade)}}) {
        // Each value goes into both the bench's file and the fixture's initial values, so the tool
        // and the window start from the same settings.
        bench.store(key, value);
        initial.insert(key, value);
    }
    bench.startWindowOnce(); // the window has run with this model: its slots' keys exist
    // Value-initialised to zeros, then every third byte set to 0x5A, which gives a striped
    // pattern.
    ImageState::LogoBytes stripes{};
    for (std::size_t i = 0; i < stripes.size(); i += 3)
        stripes[i] = 0x5A;
    const QString logo = bench.scratch(QStringLiteral("mono.bmp"));
    {
        QFile file(logo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The striped bytes are written out as a one-bit bitmap, so the tool loads a monochrome
        // logo.
        file.write(OneBitLogoBitmap(stripes, false));
    }
    const StoredValues before = bench.stored();
    bench.device.clearReceived();
    const ToolRun run = bench.run({"send-logo", "--slot", "2", logo});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(bench.generator.state().images.count(2), 1u);
    // No confirmation is queued for the window (erases is false), matching the test's claim that a
    // monochrome logo gets none.
    const WindowRun window = RunInWindow(initial, onSlotTwo(
                                                      [&logo](ProgramFixture& w) {
                                                          w.ask.fileAnswers = {logo};
                                                          w.vistrel().loader().mnuOpenLogoFile_Click();
                                                          w.vistrel().download().mnuDownloadLogotoRam_Click();
                                                      },
                                                      false));
    EXPECT_TRUE(bench.device.received() == window.sent);
    EXPECT_EQ(ChangedValues(before, bench.stored()), window.changed);
}

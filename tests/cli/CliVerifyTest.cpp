/*
 * Runs the command-line tool against an emulated device and checks "send-logo --verify". After the
 * image is sent, the tool reads the slot back. It exits 0 with "verified: identical" when the
 * stored picture matches, or 1 with a count of differing pixels and the largest channel change
 * when the emulator corrupts one stored pixel. The bytes the device received show when the
 * read-back request goes out, and that it is absent without --verify. A monochrome model is
 * covered through a one-bit bitmap, and the ZO-1 is refused with exit code 2 before any byte is
 * sent.
 */
#include "cli/CliHarness.h"

#include "image/BitmapWriter.h"
#include "image/ImageState.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

using CliVerify = ToolAgainstDevice;

} // namespace

TEST_F(CliVerify, SendLogoVerifyReadsTheSlotBackAndExitsByWhatTheDeviceHolds) {
    // The logo is 64 by 20, so 1,280 pixels, the total the difference message below quotes.
    const QString logo = bench.bitmap(QStringLiteral("station.bmp"), 64, 20);
    const ToolRun faithful = bench.run({"send-logo", "--slot", "2", "--verify", logo});
    ASSERT_EQ(faithful.code, 0) << faithful.err.toStdString();
    EXPECT_EQ(faithful.out.trimmed(), QStringLiteral("verified: identical"));
    const QByteArray line = bench.device.received();
    // The read-back request, whose text holds "BGU", must come after the device's "end of
    // transfer" in the received bytes, so the slot is read only once the whole image is stored.
    EXPECT_GT(line.indexOf("BGU"), line.indexOf("end of transfer")) << "read back after the image";
    const ToolRun slots = bench.run({"--json", "slots"}, false);
    // A successful verification leaves a "verifiedAt" entry in the JSON slot listing.
    EXPECT_TRUE(slots.out.contains(QStringLiteral("\"verifiedAt\""))) << slots.out.toStdString();

    // A device that stores one pixel wrong: the read-back names the difference.
    bench.generator.setCorruptStoredPixel(true);
    const ToolRun altered = bench.run({"send-logo", "--slot", "3", "--verify", logo});
    // Exit code 1 reports a stored picture that differs, while 0 is success and 2 a refusal.
    EXPECT_EQ(altered.code, 1) << altered.err.toStdString();
    EXPECT_TRUE(altered.out.startsWith(QStringLiteral("verified: differs: ")) &&
                altered.out.contains(QStringLiteral(" of 1,280 pixels differ; largest change red ")))
        << altered.out.toStdString();

    // Without --verify nothing is read back, whatever the window's stored choice.
    bench.store(QStringLiteral("VerifyAfterDownload"), QStringLiteral("True"));
    // Clearing the received bytes lets the check below see only this run's traffic; an index of -1
    // means no read-back was asked for.
    bench.device.clearReceived();
    const ToolRun plain = bench.run({"send-logo", "--slot", "2", logo});
    EXPECT_EQ(plain.code, 0) << plain.err.toStdString();
    EXPECT_EQ(bench.device.received().indexOf("BGU"), -1);
}

TEST_F(CliVerify, MonochromeFieldsAreVerifiedAndTheZo1IsRefusedBeforeAnythingIsSent) {
    // The emulator is put in its factory state for model 7 and the stored model setting agrees, so
    // the tool and the device work with the same model.
    bench.generator.state() = emu::DeviceState::factory(7);
    bench.store(QStringLiteral("QX_Model"), QStringLiteral("7"));
    bench.startWindowOnce();
    ImageState::LogoBytes stripes{};
    // Every third byte is 0x5A and the rest stay zero, giving rows with both set and clear bits to
    // compare.
    for (std::size_t i = 0; i < stripes.size(); i += 3)
        stripes[i] = 0x5A;
    const QString logo = bench.scratch(QStringLiteral("mono.bmp"));
    {
        QFile file(logo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(OneBitLogoBitmap(stripes, false));
    }
    const ToolRun faithful = bench.run({"send-logo", "--slot", "2", "--verify", logo});
    ASSERT_EQ(faithful.code, 0) << faithful.err.toStdString();
    EXPECT_EQ(faithful.out.trimmed(), QStringLiteral("verified: identical"));

    bench.generator.setCorruptStoredPixel(true);
    const ToolRun altered = bench.run({"send-logo", "--slot", "2", "--verify", logo});
    EXPECT_EQ(altered.code, 1);
    // The monochrome picture has 16,384 pixels; the one corrupted pixel goes between black and
    // white, so each channel changes by the full 255.
    EXPECT_EQ(altered.out.trimmed(), QStringLiteral("verified: differs: 1 of 16,384 pixels differ; largest "
                                                    "change red 255, green 255, blue 255"));

    bench.device.clearReceived();
    // No slot is given, and the device must see nothing: exit code 2 and an empty received buffer
    // show the ZO-1 is refused before any transfer starts.
    const ToolRun zo1 = bench.run({"--model", "1", "send-logo", "--verify", logo});
    EXPECT_EQ(zo1.code, 2);
    EXPECT_TRUE(zo1.err.contains(QStringLiteral("the ZO-1 cannot send its logo back")))
        << zo1.err.toStdString();
    EXPECT_TRUE(bench.device.received().isEmpty());
}

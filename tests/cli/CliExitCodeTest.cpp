/*
 * Checks the exit code the tool returns when a script runs it as its own process against an
 * emulated generator on a pseudo-terminal. The codes covered are 0 when done, 1 when the device
 * does not confirm in time, 2 for bad arguments, unreadable inputs or an operation the chosen
 * model lacks, and 3 for a missing, unmapped or failing port. The fixture opens a CliBench and
 * skips the test when no scratch folder or pseudo-terminal is available. It then stores model 5 in
 * the settings file before any run. Most cases also check the reason on stderr and that a refused
 * command put nothing on the line.
 */
#include "cli/CliHarness.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

/// The built tool as scripts run it: its own process, its exit code, its two output streams.
class CliExitCodes : public ::testing::Test {
protected:
    // GTEST_SKIP marks the test as skipped, not failed, when the bench cannot open, and reports
    // the reason the bench gave.
    void SetUp() override {
        QString reason;
        if (!bench.open(reason))
            GTEST_SKIP() << reason.toStdString();
        // Written under FormInit before any run, so every run in these tests starts from a
        // settings file that already names model 5.
        bench.store(QStringLiteral("QX_Model"), QStringLiteral("5"));
    }

    // A short forward so the case table below can create input bitmaps inline; the file goes into
    // the bench's scratch folder and its path is returned.
    QString bitmap(const QString& name, int width, int height) { return bench.bitmap(name, width, height); }

    // The bench's emulated generator is built as model 5, matching the stored QX_Model.
    CliBench bench{5};
};

} // namespace

// Exit code 0 covers a device command and the informational options alike; --help and --version
// are run with withPort false, so they succeed without any device.
TEST_F(CliExitCodes, DoneIsZero) {
    const ToolRun run = bench.runProcess({"take", "on"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // The tool has exited, but the emulated generator may still be working through what it read;
    // settle keeps running this process's events until the generator reports on air.
    EXPECT_TRUE(bench.settle([&] { return bench.generator.state().onAir; }));
    // A successful device command prints nothing on stdout, so a script only has the exit code to
    // go by.
    EXPECT_TRUE(run.out.isEmpty());

    const ToolRun help = bench.runProcess({"--help"}, false);
    EXPECT_EQ(help.code, 0);
    // The help text must document the exit codes these tests pin down.
    EXPECT_TRUE(help.out.contains(QStringLiteral("Exit codes"))) << help.out.toStdString();
    const ToolRun version = bench.runProcess({"--version"}, false);
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("hdvistrel-cli "))) << version.out.toStdString();
}

TEST_F(CliExitCodes, NoConfirmationInTimeIsOne) {
    // With the generator silenced, the one-second --timeout below is what ends the tool's wait for
    // the schedule's confirmation.
    bench.generator.setMisbehaviour(emu::LogoGenerator::Misbehaviour::Silent);
    const ToolRun schedule = bench.runProcess({"--timeout", "1", "send-schedule"});
    EXPECT_EQ(schedule.code, 1) << schedule.err.toStdString();
    EXPECT_TRUE(schedule.err.contains(QStringLiteral("did not confirm"))) << schedule.err.toStdString();
    EXPECT_TRUE(bench.device.received().startsWith("     BGT"))
        << "the table went out; only the answer is missing";

    // status --json meets the same silence with code 1, and stdout stays empty so a JSON consumer
    // never parses a partial object.
    const ToolRun status = bench.runProcess({"--timeout", "1", "status", "--json"});
    EXPECT_EQ(status.code, 1) << status.err.toStdString();
    EXPECT_TRUE(status.out.isEmpty()) << "no half status on stdout";
}

// Every case must exit 2, give its reason on stderr and leave the device's received bytes empty.
// clearReceived before each run keeps one case's traffic from counting against the next.
TEST_F(CliExitCodes, BadArgumentsAndBadInputFilesAreTwoWithTheReasonOnStderr) {
    // A file named .bmp whose content is plain text, so the image reader fails rather than the
    // file lookup.
    const QString garbage = bench.scratch(QStringLiteral("garbage.bmp"));
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a bitmap");
    }
    // Each command is paired with a fragment of its expected stderr, matched with contains. The
    // 33-pixel-wide odd.bmp is refused as not divisible by 2, and a 32-wide bitmap under --model 3
    // is refused with a pointer to --model 5.
    const struct {
        QStringList command;
        const char* reason;
    } cases[] = {
        {{"fade", "500"}, "1 to 100"},
        {{"teleport"}, "Unknown command"},
        {{"select-logo", "9"}, "1 to 4"},
        {{"send-logo", bench.scratch("missing.bmp")}, "no such file"},
        {{"send-logo", garbage}, "Read of image file failed."},
        {{"dst", "3,0", "10,6,5"}, "invalid length Spring date string"},
        {{"convert", bitmap("odd.bmp", 33, 8), "-o", bench.scratch("odd.words")}, "divisible by 2"},
        {{"convert", bench.scratch("missing.bmp"), "-o", bench.scratch("missing.words")}, "no such file"},
        {{"--model", "3", "convert", bitmap("qx.bmp", 32, 8), "-o", bench.scratch("qx.words")}, "--model 5"},
    };
    for (const auto& c : cases) {
        bench.device.clearReceived();
        const ToolRun run = bench.runProcess(c.command);
        EXPECT_EQ(run.code, 2) << c.command.join(' ').toStdString() << ": " << run.err.toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << c.command.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.reason))) << run.err.toStdString();
        EXPECT_TRUE(bench.device.received().isEmpty()) << c.command.join(' ').toStdString();
    }
    // The refused convert of the 33-pixel bitmap must not leave a partial output file behind.
    EXPECT_FALSE(QFileInfo::exists(bench.scratch("odd.words")));
}

TEST_F(CliExitCodes, AnOperationTheSelectedModelDoesNotHaveIsTwoAndSendsNothing) {
    // Each command names a model that, by these expectations, lacks the operation. The tool must
    // refuse before any byte goes out, say "nothing was sent" and create no output file.
    const QStringList commands[] = {
        {"--model", "1", "get-logo", "--slot", "1", bench.scratch("back.bmp")},
        {"--model", "3", "erase", "--slot", "1"},
        {"--model", "7", "send-schedule"},
        {"--model", "7", "set-time"},
        {"--model", "7", "dst", "3,0,2", "11,0,1"},
        {"--model", "15", "gpi", "2", "1"},
    };
    for (const QStringList& command : commands) {
        bench.device.clearReceived();
        // run calls the tool inside this process instead of spawning it; the device is still the
        // bench's pseudo-terminal, so received() shows any stray byte.
        const ToolRun run = bench.run(command);
        EXPECT_EQ(run.code, 2) << command.join(' ').toStdString() << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("nothing was sent"))) << run.err.toStdString();
        EXPECT_TRUE(bench.device.received().isEmpty())
            << command.join(' ').toStdString() << " sent " << bench.device.received().toStdString();
    }
    // The refused get-logo under model 1 must not have created back.bmp.
    EXPECT_FALSE(QFileInfo::exists(bench.scratch("back.bmp")));
}

// Exit 3 is checked for four port failures: none given, a path that cannot be opened, a number
// with no device, and a device that disappears while the tool waits.
TEST_F(CliExitCodes, NoPortOrAFailedPortIsThree) {
    // withPort false leaves out --port, so nothing on the command line names a port.
    const ToolRun none = bench.runProcess({"take", "on"}, false);
    EXPECT_EQ(none.code, 3) << none.err.toStdString();
    EXPECT_TRUE(none.err.contains(QStringLiteral("No port"))) << none.err.toStdString();

    const ToolRun missing = bench.runProcess({"--port", bench.scratch("no-such-tty"), "take", "on"}, false);
    EXPECT_EQ(missing.code, 3) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.contains(QStringLiteral("StartCom"))) << "the program's own message";

    // A number with no device behind it says so rather than naming an empty path.
    const ToolRun unmapped = bench.runProcess({"--port", "13", "take", "on"}, false);
    EXPECT_EQ(unmapped.code, 3) << unmapped.err.toStdString();
    EXPECT_TRUE(unmapped.err.contains(QStringLiteral("Port 13 (maps to no device) could not be opened.")))
        << unmapped.err.toStdString();

    // The device goes away while the tool waits for its confirmation.
    bench.generator.setMisbehaviour(emu::LogoGenerator::Misbehaviour::Silent);
    // The vanish threshold takes the device away while the silenced generator still owes its
    // confirmation; the port failing must win over the timeout, giving 3 and not 1.
    bench.generator.setVanishAfter(8);
    const ToolRun vanished = bench.runProcess({"send-schedule"});
    EXPECT_EQ(vanished.code, 3) << vanished.err.toStdString();
    EXPECT_TRUE(vanished.err.contains(QStringLiteral("port failed"))) << vanished.err.toStdString();
}

TEST_F(CliExitCodes, ADeviceThatVanishesDuringADownloadIsThree) {
    // A larger threshold than in the test above, yet the 64×20 logo's download still outlasts it,
    // so the port fails mid-transfer.
    bench.generator.setVanishAfter(1000);
    const ToolRun run = bench.runProcess({"send-logo", bitmap("logo.bmp", 64, 20)});
    EXPECT_EQ(run.code, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("port failed"))) << run.err.toStdString();
}

// convert is run with withPort false and writes two bytes per pixel, so 64×20 pixels give 2560
// bytes.
TEST_F(CliExitCodes, ConvertWritesTheDeviceWordsOfEveryPixelWithoutADeviceOrAStoredTrace) {
    const QString source = bitmap("logo.bmp", 64, 20);
    const QString words = bench.scratch("logo.words");
    const ToolRun run = bench.runProcess({"convert", source, "-o", words}, false);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QFile file(words);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    ASSERT_EQ(data.size(), 64 * 20 * 2);
    // The luma/chroma words carry the image's size in the first two words of the top row.
    auto word = [&data](int index) { return quint8(data[2 * index]) | quint8(data[2 * index + 1]) << 8; };
    // The size words hold each dimension minus one: 64 wide gives 63, 20 high gives 19.
    EXPECT_EQ(word(0), 63);
    EXPECT_EQ(word(1), 19);
    // Index 64*19+2 is the third word of the last row (row 19 of 0..19). Because the bitmap has
    // one colour, it must equal the third word of the top row.
    EXPECT_EQ(word(2), word(64 * 19 + 2)) << "one colour: the rows agree beyond the size words";

    // Converting the same file into the same output path with --format rgb must produce different
    // bytes from the default format.
    const ToolRun rgb = bench.runProcess({"--format", "rgb", "convert", source, "-o", words}, false);
    ASSERT_EQ(rgb.code, 0) << rgb.err.toStdString();
    QFile again(words);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_NE(again.readAll(), data) << "the data type changes the words";

    // Only the QX_Model key stored by SetUp may be in the settings file, so convert must record
    // nothing there.
    QSettings stored(bench.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.allKeys(), QStringList{QStringLiteral("FormInit/QX_Model")})
        << "not the slot's bitmap, not the recent files, not even the defaults";
}

// A PNG with the same pixels must convert to the same words as the bitmap, and fully transparent
// pixels must become zero words.
TEST_F(CliExitCodes, ConvertTakesAPictureAsTheBitmapOfTheSamePixels) {
    // The bitmap's colour; in the picture the left half is clear, which reads as the key colour (black).
    const QString source = bench.bitmap(QStringLiteral("same.bmp"), 8, 4, 40, 200, 90);
    QImage picture(8, 4, QImage::Format_ARGB32);
    picture.fill(qRgb(90, 200, 40));
    const QString png = bench.scratch("logo.png");
    ASSERT_TRUE(picture.save(png));
    QImage halfClear = picture;
    // The left four columns become white with alpha 0. The colour channels therefore differ from
    // black, and only the transparency can turn them into the key word.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            halfClear.setPixel(x, y, qRgba(255, 255, 255, 0));
    const QString clear = bench.scratch("clear.png");
    ASSERT_TRUE(halfClear.save(clear));

    // Converts one input to a .words file named after it and returns its bytes. When no file was
    // written it returns an empty array, so a failed convert shows up as a size mismatch.
    auto words = [&](const QString& input) {
        const QString out = bench.scratch(QFileInfo(input).fileName() + QStringLiteral(".words"));
        const ToolRun run = bench.run({"convert", input, "-o", out}, false);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray fromBitmap = words(source);
    ASSERT_EQ(fromBitmap.size(), 8 * 4 * 2);
    EXPECT_EQ(words(png), fromBitmap);
    const QByteArray keyed = words(clear);
    ASSERT_EQ(keyed.size(), fromBitmap.size());
    // Row 2 of 4 (top first): the clear half goes out as the transparent word, the rest unchanged.
    EXPECT_EQ(keyed.mid(2 * 8 * 2, 8), QByteArray(8, '\0'));
    EXPECT_EQ(keyed.mid(2 * 8 * 2 + 8, 8), fromBitmap.mid(2 * 8 * 2 + 8, 8));
}

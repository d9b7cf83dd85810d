// The tool on several ports at once: options, the result per port, the worst exit code, the shared store.

#include "cli/CliHarness.h"

#include "app/cli/CliOptions.h"
#include "app/cli/CliServices.h"
#include "app/cli/Fibers.h"
#include "app/cli/Fleet.h"
#include "app/cli/Tool.h"
#include "core/settings/QSettingsStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hdv::test {
namespace {

using cli::ParsedCommandLine;

// Puts the program name in front as argv would have it, so the parser sees the words as a full
// command line.
ParsedCommandLine parse(QStringList words) {
    words.prepend(QStringLiteral("hdvistrel-cli"));
    return cli::ParseCommandLine(words);
}

TEST(CliFleetOptions, PortsFileListsOnePortALineAndNamesTheBadLine) {
    QStringList ports;
    QString error;
    ASSERT_TRUE(cli::ParsePortsFile(QStringLiteral("# studio A\n/dev/ttyUSB0\n\n  3  \r\n"
                                                   "tcp://ts1:7001\n   # spare\nrfc2217://[::1]:7002\n"),
                                    ports, error))
        << error.toStdString();
    EXPECT_EQ(ports, (QStringList{"/dev/ttyUSB0", "3", "tcp://ts1:7001", "rfc2217://[::1]:7002"}));

    struct Bad {
        const char* text;
        const char* reason;
    };
    for (const Bad& bad :
         {Bad{"/dev/ttyS0\n\n17\n", "line 3: "}, Bad{"# x\ntelnet://ts1:7001\n", "line 2: "},
          Bad{"tcp://ts1:7001\n4\nTCP://ts1:7001\n", "line 3: "}, Bad{"4\n04\n", "line 2: "}}) {
        QStringList some;
        EXPECT_FALSE(cli::ParsePortsFile(QString::fromUtf8(bad.text), some, error)) << bad.text;
        EXPECT_TRUE(error.startsWith(QLatin1String(bad.reason))) << error.toStdString();
    }
}

// Every --port and every line of --ports-file join one list in command-line order. Two or more
// entries make a fleet; a single entry runs as one port.
TEST(CliFleetOptions, PortsGivenSeveralTimesOrInAFileMakeAFleet) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ports.txt"));
    auto writeFile = [&](const QByteArray& text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    writeFile("# racks\n/dev/pts/8\ntcp://ts1:7001\n");
    const ParsedCommandLine fleet = parse({"--port", "2", "--ports-file", file, "--json", "take", "on"});
    ASSERT_EQ(fleet.action, ParsedCommandLine::Action::Run) << fleet.text.toStdString();
    // Port 2 comes first because --port came before --ports-file. With a fleet, the single-port
    // number stays unset.
    EXPECT_EQ(fleet.invocation.fleet, (QStringList{"2", "/dev/pts/8", "tcp://ts1:7001"}));
    EXPECT_FALSE(fleet.invocation.portNumber);

    // A file holding one port and a blank line yields portDevice and no fleet.
    writeFile("\n/dev/pts/8\n");
    const ParsedCommandLine one = parse({"--ports-file", file, "take", "on"});
    ASSERT_EQ(one.action, ParsedCommandLine::Action::Run) << one.text.toStdString();
    EXPECT_TRUE(one.invocation.fleet.isEmpty()) << "one port runs as it always has";
    EXPECT_EQ(one.invocation.portDevice, QStringLiteral("/dev/pts/8"));

    writeFile("/dev/pts/8\n17\n");
    const ParsedCommandLine badLine = parse({"--ports-file", file, "take", "on"});
    ASSERT_EQ(badLine.action, ParsedCommandLine::Action::Error);
    EXPECT_TRUE(badLine.text.contains(QLatin1String("line 2"))) << badLine.text.toStdString();

    // A file with no ports, a missing file and a path given twice are each a parse error, not an
    // empty or shortened fleet.
    writeFile("# nothing yet\n");
    EXPECT_EQ(parse({"--ports-file", file, "take", "on"}).action, ParsedCommandLine::Action::Error);
    EXPECT_EQ(parse({"--ports-file", dir.filePath("missing"), "take", "on"}).action,
              ParsedCommandLine::Action::Error);
    EXPECT_EQ(parse({"--port", "/dev/pts/8", "--port", "/dev/pts/8", "take", "on"}).action,
              ParsedCommandLine::Action::Error);
    // One device under two spellings is one port (they were told apart by their text).
    const QString link = dir.filePath("null-link");
    // The link lives in the temporary folder, which QTemporaryDir removes with its contents when
    // dir goes out of scope.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), link));
    for (const QString& other : {QStringLiteral("/dev/../dev/null"), link}) {
        EXPECT_EQ(parse({"--port", "/dev/null", "--port", other, "take", "on"}).action,
                  ParsedCommandLine::Action::Error)
            << other.toStdString();
    }
    EXPECT_EQ(parse({"--port", "1", "--port", "2", "convert", "a.bmp", "-o", "x"}).action,
              ParsedCommandLine::Action::Error)
        << "a command without a device takes one port at most";
    EXPECT_EQ(parse({"--port", "1", "--port", "2", "get-logo", "back.bmp"}).action,
              ParsedCommandLine::Action::Error)
        << "two devices' logos cannot go into one file";
}

// An empty list counts as done, and in a mixed list the highest code wins, so kPortFailed outranks
// both kBadInput and kRefused.
TEST(CliFleet, TheWorstExitCodeIsTheHighest) {
    EXPECT_EQ(cli::WorstExitCode({}), cli::kDone);
    EXPECT_EQ(cli::WorstExitCode({cli::kDone, cli::kRefused, cli::kDone}), cli::kRefused);
    EXPECT_EQ(cli::WorstExitCode({cli::kPortFailed, cli::kBadInput, cli::kRefused}), cli::kPortFailed);
}

TEST(CliFleet, WaitsOfSeveralRoutinesTakeTurnsOnOneEventLoop) {
    // Each routine waits for an event the other one causes: nested waits would never end.
    cli::FiberScheduler scheduler;
    cli::FiberPump pump(scheduler);
    bool firstReady = false;
    bool secondReady = false;
    QStringList order;
    // The queued call sets secondReady only when the event loop runs, which happens inside first's
    // pump.
    scheduler.add([&] {
        order << "first waits";
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { secondReady = true; }, Qt::QueuedConnection);
        while (!firstReady)
            pump.pump();
        order << "first done";
    });
    scheduler.add([&] {
        order << "second waits";
        while (!secondReady)
            pump.pump();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { firstReady = true; }, Qt::QueuedConnection);
        // For its last wait, second pumps only pending events. The expected order still has first
        // finishing before second.
        while (!firstReady)
            pump.pumpPending();
        order << "second done";
    });
    // The order is checked right after run, so run must have driven both routines to their end.
    scheduler.run();
    EXPECT_EQ(order, (QStringList{"first waits", "second waits", "first done", "second done"}));
}

// Two RunSettingsStore cores share one QSettingsStore. Keys passed to keepInRun stay separate in
// each core and never reach the file, while other writes reach the file and the other core.
TEST(CliFleet, CoresShareTheStoreWithoutLosingEachOthersWrites) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("HDVistrel.ini"));
    auto key = [](const char* name) {
        return SettingAddress{QStringLiteral("HDVistrel"), QStringLiteral("FormInit"), QLatin1String(name)};
    };
    {
        // The inner block ends all three stores before QSettings reads the file, so the check sees
        // whatever they leave on disk.
        QSettingsStore shared(file);
        shared.write(key("LogoSelect"), QStringLiteral("1"));
        cli::RunSettingsStore first(shared);
        cli::RunSettingsStore second(shared);
        for (cli::RunSettingsStore* core : {&first, &second})
            core->keepInRun({QStringLiteral("LogoSelect"), QStringLiteral("QX_Model")});
        EXPECT_TRUE(first.write(key("Slider-MIX"), QStringLiteral("40")));
        EXPECT_TRUE(second.write(key("FileSelect1"), QStringLiteral("/logos/a.bmp")));
        EXPECT_TRUE(first.write(key("LogoSelect"), QStringLiteral("3")));
        EXPECT_TRUE(second.write(key("LogoSelect"), QStringLiteral("4")));
        EXPECT_EQ(first.read(key("LogoSelect")), QStringLiteral("3"));
        EXPECT_EQ(second.read(key("LogoSelect")), QStringLiteral("4"));
        EXPECT_EQ(second.read(key("Slider-MIX")), QStringLiteral("40"));
    }
    QSettings written(file, QSettings::IniFormat);
    EXPECT_EQ(written.value(QStringLiteral("FormInit/Slider-MIX")).toString(), QStringLiteral("40"));
    EXPECT_EQ(written.value(QStringLiteral("FormInit/FileSelect1")).toString(),
              QStringLiteral("/logos/a.bmp"));
    EXPECT_EQ(written.value(QStringLiteral("FormInit/LogoSelect")).toString(), QStringLiteral("1"))
        << "a device's own slot is not the window's";
}

/// Two emulated generators on pseudo-terminals, one settings file.
class FleetAgainstDevices : public ::testing::Test {
protected:
    // Both benches must open or the test is skipped, but only the first one's settings file is
    // used. startWindowOnce lets a window start and stop on it first, as a real setup would.
    void SetUp() override {
        QString reason;
        if (!first.open(reason) || !second.open(reason))
            GTEST_SKIP() << reason.toStdString();
        first.store(QStringLiteral("QX_Model"), QStringLiteral("5"));
        first.store(QStringLiteral("LogoSelect"), QStringLiteral("1"));
        first.startWindowOnce();
    }

    // Runs the tool inside this process on the first bench's settings file and collects stdout and
    // stderr in buffers. Unlike CliBench::run, it adds no --port and does not wait for the line to
    // settle.
    ToolRun run(const QStringList& arguments, bool onTerminal = false) {
        QBuffer out;
        QBuffer err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        ToolRun result;
        result.code = cli::Run(QStringList{"hdvistrel-cli", "--settings", first.settingsFile()} + arguments,
                               cli::Console{out, err, onTerminal});
        result.out = QString::fromUtf8(out.data());
        result.err = QString::fromUtf8(err.data());
        return result;
    }

    CliBench first{5};
    CliBench second{5};
};

// One unreachable path sits between two working devices. The others still run, each port gets one
// stdout line in command-line order, and the overall code is the worst, kPortFailed.
TEST_F(FleetAgainstDevices, EveryPortGetsTheCommandAndALineOfItsOwn) {
    const QString a = first.devicePath();
    const QString b = second.devicePath();
    const QString missing = QStringLiteral("/dev/no-such-generator");
    const ToolRun run = this->run({"--port", a, "--port", missing, "--port", b, "take", "on"}, true);
    EXPECT_EQ(run.code, cli::kPortFailed) << run.err.toStdString();
    // Each line gives the port, the result word and code, plus the message for a failure; stderr
    // carries the same message prefixed with the program name and the port.
    EXPECT_EQ(run.out, QStringLiteral("%1: done (0)\n"
                                      "%2: port failed (3): Port 16 (%2) could not be opened.\n"
                                      "%3: done (0)\n")
                           .arg(a, missing, b));
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("hdvistrel-cli: %1: Port 16 (%1) could not be opened.\n").arg(missing)))
        << run.err.toStdString();
    for (CliBench* device : {&first, &second})
        EXPECT_TRUE(device->settle([&] { return device->generator.state().onAir; }));

    // The as-run log: every port's traffic in whole lines, each named by its port.
    const QDir asRun(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                     QStringLiteral("/as-run"));
    const QStringList days = asRun.entryList({QStringLiteral("*.log")}, QDir::Files);
    ASSERT_FALSE(days.isEmpty()) << asRun.path().toStdString();
    QStringList lines;
    for (const QString& day : days) {
        QFile file(asRun.filePath(day));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        lines += QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // A line is a timestamp to the millisecond, then the port, then one of > < # *, then text;
    // capture 1 is the port.
    static const QRegularExpression kLine(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (\\S+) [<>#*] "));
    QMap<QString, QSet<QChar>> seen; // the directions each port's lines show
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = kLine.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        // capturedEnd(1) is just past the port, so +1 skips the space and lands on the direction
        // mark, which is collected per port.
        seen[match.captured(1)].insert(line.at(match.capturedEnd(1) + 1));
    }
    EXPECT_TRUE(seen.value(a).contains(QLatin1Char('>')));
    EXPECT_TRUE(seen.value(b).contains(QLatin1Char('>')));
    // The port that never opened must have no lines at all.
    EXPECT_FALSE(seen.contains(missing));
}

// With two ports and --model 5, the same logo goes to slot 2 of each generator. The progress lines
// on stderr are prefixed with the program name and the port.
TEST_F(FleetAgainstDevices, ALogoGoesToEveryGeneratorWithProgressNamedByPort) {
    const QString logo = first.bitmap(QStringLiteral("logo.bmp"), 32, 16);
    const ToolRun run = this->run({"--model", "5", "--port", first.devicePath(), "--port",
                                   second.devicePath(), "send-logo", "--slot", "2", logo});
    EXPECT_EQ(run.code, cli::kDone) << run.err.toStdString();
    for (CliBench* device : {&first, &second}) {
        // count(2) == 1 checks that slot 2 holds exactly one image on each emulated generator.
        EXPECT_EQ(device->generator.state().images.count(2), 1u) << device->devicePath().toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("hdvistrel-cli: %1: ").arg(device->devicePath()) +
                                     QStringLiteral("Sending")))
            << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("%1: done (0)\n").arg(device->devicePath())));
    }
}

// The second generator stays silent past the 1 s timeout and is refused, while the first answers.
// stdout has one JSON object per line in port order, and the run returns kRefused.
TEST_F(FleetAgainstDevices, JsonGivesOneObjectAPortAndTheWorstCodeIsReturned) {
    second.generator.setMisbehaviour(emu::LogoGenerator::Misbehaviour::Silent);
    // Slot 3 is set directly on the first emulator, so the status output shows a value the
    // settings file does not hold.
    first.generator.state().slot = 3;
    const ToolRun run = this->run(
        {"--port", first.devicePath(), "--port", second.devicePath(), "--timeout", "1", "--json", "status"});
    EXPECT_EQ(run.code, cli::kRefused) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    const QJsonObject answered = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(answered.value("port").toString(), first.devicePath());
    EXPECT_EQ(answered.value("exitCode").toInt(-1), cli::kDone);
    EXPECT_EQ(answered.value("output").toObject().value("slot").toInt(), 3);
    const QJsonObject silent = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(silent.value("port").toString(), second.devicePath());
    EXPECT_EQ(silent.value("exitCode").toInt(-1), cli::kRefused);
    // A refused port carries a result word and a messages array, whose last entry is the timeout
    // text also printed on stderr.
    EXPECT_EQ(silent.value("result").toString(), QStringLiteral("refused"));
    EXPECT_TRUE(silent.value("messages").toArray().last().toString().contains(QLatin1String("within 1 s")))
        << lines[1].toStdString();
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("hdvistrel-cli: %1: The device did not report its settings within 1 s.\n")
            .arg(second.devicePath())))
        << run.err.toStdString();
    // The status run read slot 3 from the first device, yet the LogoSelect stored in SetUp must
    // still read 1.
    EXPECT_EQ(first.stored().value(QStringLiteral("LogoSelect")), QStringLiteral("1"))
        << "one device's slot must not become the window's";
}

} // namespace
} // namespace hdv::test

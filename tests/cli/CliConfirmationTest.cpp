/*
 * Runs the command-line tool against the emulated device and checks that air commands report
 * whether the device confirmed them. Timed pairs a tool run with its wall-clock duration, so the
 * tests can bound how long a silent or garbling device holds a command. Each command runs once
 * against a normal device, then again under each misbehaviour with a one-second time-out. Erase
 * and status are checked the same way against a silent device.
 */
#include "cli/CliHarness.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

using Misbehaviour = emu::LogoGenerator::Misbehaviour;

/// The air commands exit 0 only when the device reported the value asked for; a silent or a garbling
/// device is "sent, but not confirmed" with exit code 1, within the time-out given.
class CliConfirmation : public ToolAgainstDevice {
protected:
    struct Timed {
        ToolRun run;
        qint64 elapsedMs = 0;
    };
    // The clock starts before the run, so elapsedMs covers the whole tool process, link start
    // included.
    Timed timed(const QStringList& command) {
        QElapsedTimer clock;
        clock.start();
        Timed t{bench.run(command), 0};
        t.elapsedMs = clock.elapsed();
        return t;
    }
};

// The order matters to the checks after the loop: select-logo 3 leaves slot 3, and take off
// followed by take toggle leaves the logo on air.
const QList<QStringList> kAirCommands{
    {"take", "on"},  {"select-logo", "3"}, {"fade", "40"},           {"mix", "30"},       {"intensity", "80"},
    {"take", "off"}, {"take", "toggle"},   {"position", "20", "70"}, {"standard", "pal"},
};

} // namespace

TEST_F(CliConfirmation, ANormalDeviceConfirmsEveryAirCommand) {
    for (const QStringList& command : kAirCommands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        // --json makes the tool print its report on standard output. If that output does not
        // parse, the result is an empty object and the checks below fail.
        const ToolRun run = bench.run(QStringList{"--json"} + command);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        const QJsonObject report = QJsonDocument::fromJson(run.out.toUtf8()).object();
        EXPECT_TRUE(report.value(QStringLiteral("confirmed")).toBool()) << run.out.toStdString();
        const QJsonObject device = report.value(QStringLiteral("device")).toObject();
        EXPECT_EQ(device.value(QStringLiteral("take")).toObject().value(QStringLiteral("state")).toString(),
                  QStringLiteral("confirmed"));
    }
    EXPECT_EQ(bench.generator.state().slot, 3);
    EXPECT_TRUE(bench.generator.state().onAir) << "off, then toggled on";
    // One more take off checks the reported value, not only the confirmation state: the device's
    // take value must read false.
    const QJsonObject take = QJsonDocument::fromJson(bench.run({"--json", "take", "off"}).out.toUtf8())
                                 .object()
                                 .value(QStringLiteral("device"))
                                 .toObject()
                                 .value(QStringLiteral("take"))
                                 .toObject();
    EXPECT_EQ(take.value(QStringLiteral("value")).toBool(), false);
}

TEST_F(CliConfirmation, SilenceAndGarbageAreSentButNotConfirmedWithinTheTimeOut) {
    for (const Misbehaviour misbehaviour : {Misbehaviour::Silent, Misbehaviour::Garbage}) {
        bench.generator.setMisbehaviour(misbehaviour);
        bench.generator.setGarbageSeed(11);
        for (const QStringList& command : kAirCommands) {
            SCOPED_TRACE(command.join(' ').toStdString());
            // A one-second confirmation wait, which the elapsed-time bound below is built on.
            const Timed t = timed(QStringList{"--timeout", "1"} + command);
            EXPECT_EQ(t.run.code, 1) << t.run.err.toStdString();
            if (command.last() == QLatin1String("toggle")) {
                // Nothing confirmed what a toggle would toggle: it is not sent blind.
                EXPECT_TRUE(t.run.err.contains(QStringLiteral("the toggle was not sent")))
                    << t.run.err.toStdString();
            } else {
                EXPECT_TRUE(t.run.err.contains(QStringLiteral("sent, but the device did not confirm")))
                    << t.run.err.toStdString();
            }
            // Link start (2.1 s), the time-out and a tick of margin.
            EXPECT_LT(t.elapsedMs, 6000);
        }
    }
    // Silent again, to check the wording of the message, which names the command and the time-out
    // given.
    bench.generator.setMisbehaviour(Misbehaviour::Silent);
    const ToolRun take = bench.run({"--timeout", "1", "take", "on"});
    EXPECT_TRUE(take.err.contains(QStringLiteral("did not confirm TAKE on within 1 s")))
        << take.err.toStdString();
    // --no-confirm keeps the send-and-exit of callers that want speed.
    EXPECT_EQ(bench.run({"--no-confirm", "take", "on"}).code, 0);
}

// Erase and status are not in the air-command list but must still end within the time-out. Their 7
// s bound is looser than the 6 s allowed for air commands.
TEST_F(CliConfirmation, EraseAndStatusHonourTheTimeOutAgainstASilentDevice) {
    bench.generator.setMisbehaviour(Misbehaviour::Silent);
    for (const QStringList& command : QList<QStringList>{{"erase", "--slot", "2"}, {"status"}}) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const Timed t = timed(QStringList{"--timeout", "1"} + command);
        EXPECT_EQ(t.run.code, 1) << t.run.err.toStdString();
        EXPECT_LT(t.elapsedMs, 7000) << "the erase used to wait 10 s whatever --timeout said";
    }
}

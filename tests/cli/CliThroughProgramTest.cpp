#include "cli/CliHarness.h"

#include "app/cli/CliOptions.h"
#include "app/program/RunningInstance.h"
#include "link/PortAddress.h"
#include "support/EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QJsonObject jsonOf(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

/// The emulated device in this process, and the runtime folder the program and the tool share for the
/// test (the instance files are there).
class ThroughRunningProgram : public ::testing::Test {
protected:
    void SetUp() override {
        QString reason;
        if (!bench.open(reason))
            GTEST_SKIP() << reason.toStdString();
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        bench.store(QStringLiteral("QX_Model"), QStringLiteral("5"));
        bench.store(QStringLiteral("LogoSelect"), QStringLiteral("1"));
    }
    void TearDown() override {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    }

    QString instanceFolder() const { return m_runtime.filePath(QStringLiteral("hdvistrel")); }

    /// The real program on the emulated device's port, serving its interface; true once it has said in its
    /// instance file that it holds the port.
    bool startProgram(bool headless) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_program.setProcessEnvironment(environment);
        QStringList arguments{QStringLiteral("--settings"), bench.settingsFile(),
                              QStringLiteral("--port"),     bench.devicePath(),
                              QStringLiteral("--api-port"), QString::number(freePort())};
        if (headless)
            arguments.prepend(QStringLiteral("--headless"));
        m_program.start(QStringLiteral(HDV_PROGRAM_PATH), arguments);
        return runEventsUntil(
                   [&] {
                       if (m_program.state() == QProcess::NotRunning)
                           return true;
                       const QList<RunningInstance> found = FindRunningInstances(instanceFolder());
                       return !found.isEmpty() && !found.front().ports.isEmpty();
                   },
                   30000) &&
               m_program.state() == QProcess::Running;
    }

    /// SIGTERM, as a service manager stops it; true once it has ended.
    bool stopProgram() {
        ::kill(pid_t(m_program.processId()), SIGTERM);
        return runEventsUntil([&] { return m_program.state() == QProcess::NotRunning; }, 15000);
    }

    /// The tool as its own process, with the settings and the emulated device's port.
    ToolRun tool(const QStringList& arguments) { return bench.runProcess(arguments); }

    CliBench bench{5};
    QProcess m_program;

private:
    QTemporaryDir m_runtime;
    QByteArray m_savedRuntime;
};

} // namespace

TEST_F(ThroughRunningProgram, HeadlessCarriesStatusTakeAndALogoAndPrintsAsOnThePort) {
    ASSERT_TRUE(startProgram(true)) << m_program.readAllStandardError().toStdString();

    // TAKE through the program, which sends it and answers once the device has confirmed it.
    const ToolRun on = tool({"take", "on"});
    ASSERT_EQ(on.code, cli::kDone) << on.err.toStdString();
    EXPECT_TRUE(bench.generator.state().onAir);
    const ToolRun off = tool({"--json", "take", "off"});
    ASSERT_EQ(off.code, cli::kDone) << off.err.toStdString();
    const QJsonObject report = jsonOf(off.out);
    EXPECT_TRUE(report[QStringLiteral("confirmed")].toBool()) << off.out.toStdString();
    EXPECT_EQ(report[QStringLiteral("changes")][0][QStringLiteral("result")].toString(), "confirmed");
    EXPECT_FALSE(bench.generator.state().onAir);

    // A logo into a slot, followed to the device's word, with the progress the tool prints on the port.
    const QString logo = bench.bitmap(QStringLiteral("station.bmp"), 64, 20);
    const ToolRun sent = tool({"send-logo", "--slot", "1", logo});
    ASSERT_EQ(sent.code, cli::kDone) << sent.err.toStdString();
    EXPECT_TRUE(
        sent.err.contains(QRegularExpression(QStringLiteral("Sending Image +[0-9]+%  0:0[0-9] remaining"))))
        << sent.err.toStdString();
    EXPECT_TRUE(sent.err.contains(QStringLiteral("Image 1 has been downloaded and saved.")))
        << sent.err.toStdString();
    EXPECT_EQ(bench.generator.state().images.count(1), 1u);
    // A file the program's check refuses: its own words, the exit code of a bad input.
    QFile bad(bench.scratch(QStringLiteral("bad.bmp")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("no bitmap");
    bad.close();
    const ToolRun refused = tool({"send-logo", "--slot", "1", bad.fileName()});
    EXPECT_EQ(refused.code, cli::kBadInput) << refused.err.toStdString();

    // What the interface does not carry, and --direct: the port is held, as before (exit 3).
    const ToolRun upload = tool({"get-logo", bench.scratch(QStringLiteral("back.bmp"))});
    EXPECT_EQ(upload.code, cli::kPortFailed);
    EXPECT_TRUE(upload.err.contains(QStringLiteral("does not carry get-logo"))) << upload.err.toStdString();
    EXPECT_TRUE(upload.err.contains(QStringLiteral("--direct"))) << upload.err.toStdString();
    const ToolRun direct = tool({"--direct", "take", "on"});
    EXPECT_EQ(direct.code, cli::kPortFailed);
    EXPECT_TRUE(direct.err.contains(QStringLiteral("Port in use by another process")))
        << direct.err.toStdString();
    EXPECT_FALSE(bench.generator.state().onAir);

    const ToolRun routed = tool({"status"});
    const ToolRun routedJson = tool({"--json", "status"});
    ASSERT_EQ(routed.code, cli::kDone) << routed.err.toStdString();
    ASSERT_TRUE(stopProgram());
    EXPECT_TRUE(QDir(instanceFolder()).isEmpty()) << "a clean exit removes the instance file";

    // The port is free again: the same command on the port itself prints the same.
    const ToolRun onPort = tool({"status"});
    ASSERT_EQ(onPort.code, cli::kDone) << onPort.err.toStdString();
    EXPECT_EQ(routed.out, onPort.out);
    const ToolRun onPortJson = tool({"--json", "status"});
    QJsonObject viaProgram = jsonOf(routedJson.out);
    QJsonObject viaPort = jsonOf(onPortJson.out);
    EXPECT_EQ(viaProgram[QStringLiteral("device")].toObject().keys(),
              viaPort[QStringLiteral("device")].toObject().keys());
    // The readings' times and ages differ from run to run; every figure is the same.
    viaProgram.remove(QStringLiteral("device"));
    viaPort.remove(QStringLiteral("device"));
    EXPECT_EQ(viaProgram, viaPort);
}

TEST_F(ThroughRunningProgram, TheWindowCarriesStatusAndTake) {
    ASSERT_TRUE(startProgram(false)) << m_program.readAllStandardError().toStdString();
    const ToolRun status = tool({"status"});
    ASSERT_EQ(status.code, cli::kDone) << status.err.toStdString();
    EXPECT_TRUE(status.out.startsWith(QStringLiteral("model:      RORU (5)\n"))) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("take:       off\n"))) << status.out.toStdString();

    const ToolRun take = tool({"--json", "take", "on"});
    ASSERT_EQ(take.code, cli::kDone) << take.err.toStdString();
    EXPECT_TRUE(jsonOf(take.out)[QStringLiteral("confirmed")].toBool()) << take.out.toStdString();
    EXPECT_TRUE(bench.generator.state().onAir);
    ASSERT_TRUE(stopProgram());
}

TEST_F(ThroughRunningProgram, AStaleInstanceFileIsPassedOverAndRemoved) {
    // A program that ended without removing its file, and one whose process number now belongs to a live
    // process (this one) where nothing serves: the tool uses the port itself.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted(5000));
    const qint64 gonePid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(5000));
    RunningInstance stale;
    stale.settingsFile = SettingsFileIdentity(bench.settingsFile());
    stale.ports = {PortIdentity(bench.devicePath())};
    stale.address = QStringLiteral("127.0.0.1");
    stale.apiPort = freePort();
    QString error;
    stale.pid = gonePid;
    const QString deadFile = InstanceFilePath(instanceFolder(), stale.pid);
    ASSERT_TRUE(WriteInstanceFile(deadFile, stale, error)) << error.toStdString();
    stale.pid = QCoreApplication::applicationPid();
    const QString silentFile = InstanceFilePath(instanceFolder(), stale.pid);
    ASSERT_TRUE(WriteInstanceFile(silentFile, stale, error)) << error.toStdString();

    const ToolRun run = tool({"take", "on"});
    EXPECT_EQ(run.code, cli::kDone) << run.err.toStdString();
    EXPECT_TRUE(bench.generator.state().onAir);
    EXPECT_FALSE(QFile::exists(deadFile));
    EXPECT_FALSE(QFile::exists(silentFile));
}

TEST_F(ThroughRunningProgram, AFleetMixesAPortTheProgramHoldsWithAFreeOne) {
    CliBench free{5};
    QString reason;
    if (!free.open(reason))
        GTEST_SKIP() << reason.toStdString();
    ASSERT_TRUE(startProgram(true)) << m_program.readAllStandardError().toStdString();
    const ToolRun run = tool({"--port", free.devicePath(), "take", "on"});
    EXPECT_EQ(run.code, cli::kDone) << run.err.toStdString();
    EXPECT_EQ(run.out,
              QStringLiteral("%1: done (0)\n%2: done (0)\n").arg(bench.devicePath(), free.devicePath()));
    EXPECT_TRUE(bench.generator.state().onAir);
    EXPECT_TRUE(free.settle([&] { return free.generator.state().onAir; }));
}

/*
 * Starts the real program as a child process with --headless, the emulated device and a private
 * settings file, then drives its HTTP automation interface with curl. HeadlessRun owns the child
 * and a temporary folder: the constructor points the runtime, data and config locations there and
 * starts the program, and the destructor kills it. One test waits until the status endpoint
 * reports the link answered, takes the logo on with a confirmed wait, sends SIGTERM and checks for
 * a clean exit and the logged lines. The other checks that the program refuses to start headless
 * without an API port.
 */
#include "api/ApiFixture.h"

#include "support/EventLoopWait.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

/// The real program run without a window, on its built-in emulated HD device, in a folder of its own (its
/// settings, data and runtime files there). No display is reachable: a window would not start.
class HeadlessRun {
public:
    explicit HeadlessRun(const QStringList& extra) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All three locations share the one temporary folder, so nothing the program writes lands
        // in the user's own files.
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            environment.insert(QLatin1String(name), m_folder.path());
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // With both display variables removed, forcing xcb makes any attempt to open a window
        // fail.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(HDV_PROGRAM_PATH),
                        QStringList{QStringLiteral("--headless"), QStringLiteral("--settings"),
                                    m_folder.filePath(QStringLiteral("HDVistrel.ini")),
                                    QStringLiteral("--emulator"), QStringLiteral("5")} +
                            extra);
    }
    ~HeadlessRun() {
        // The process is killed and waited on for up to 5 s, so the child does not outlive a test
        // that returned early on a failed assertion.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QProcess& process() { return m_process; }
    bool ended(int timeoutMs) {
        return test::runEventsUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }

private:
    // Declared before m_process, so the folder exists when the constructor starts the program and
    // is destroyed only after the process.
    QTemporaryDir m_folder;
    QProcess m_process;
};

quint16 freePort() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The probe closes when it goes out of scope, which
    // leaves the port for the program to bind.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

test::CurlReply curl(const QStringList& arguments) {
    test::Curl run(arguments);
    test::runEventsUntil([&] { return run.finished(); }, 25000);
    return run.reply();
}

} // namespace

TEST(Headless, ServesTheDeviceWithoutAWindowAndStopsCleanlyOnSigterm) {
    if (!test::Curl::available())
        GTEST_SKIP() << "curl is not installed";
    const quint16 port = freePort();
    HeadlessRun run({QStringLiteral("--api-port"), QString::number(port)});
    const QString base = QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(port);
    // Up once the interface answers and the link to the device has.
    ASSERT_TRUE(test::runEventsUntil(
        [&] {
            // Ending early on a dead process keeps a failed start from waiting the full 30 s, and
            // the assertion below then shows the program's standard error.
            return run.process().state() == QProcess::NotRunning ||
                   curl({base + QStringLiteral("status")})
                           .json[QStringLiteral("link")][QStringLiteral("state")]
                           .toString() == QLatin1String("answered");
        },
        30000));
    ASSERT_EQ(run.process().state(), QProcess::Running) << run.process().readAllStandardError().toStdString();

    const test::CurlReply take = curl({"-X", "POST", "-H", "Content-Type: application/json", "--data-binary",
                                       R"({"state":"on","wait":true})", base + QStringLiteral("take")});
    ASSERT_EQ(take.status, 200) << take.body.toStdString();
    EXPECT_TRUE(take.json[QStringLiteral("confirmed")].toBool()) << take.body.toStdString();

    ::kill(pid_t(run.process().processId()), SIGTERM);
    ASSERT_TRUE(run.ended(10000)) << "SIGTERM did not stop it";
    EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process().exitCode(), 0);
    const QByteArray journal = run.process().readAllStandardError();
    // The take is journaled together with the address of the API client that sent it.
    EXPECT_TRUE(journal.contains("<5>TAKE ON: sent (api 127.0.0.1:")) << journal.toStdString();
    EXPECT_TRUE(journal.contains("stopping (signal 15)")) << journal.toStdString();
}

TEST(Headless, WithoutTheInterfaceItDoesNotStart) {
    HeadlessRun run({});
    ASSERT_TRUE(run.ended(20000));
    // No curl is needed here because no request is made: the program exits with code 2 and a
    // message naming the missing interface.
    EXPECT_EQ(run.process().exitCode(), 2);
    EXPECT_TRUE(run.process().readAllStandardError().contains("--headless needs the automation interface"));
}

#include "cli/CliHarness.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define HDV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HDV_ADDRESS_SANITIZER 1
#endif
#endif

/// The memory the tool may take whatever a server sends. Under AddressSanitizer freed memory is held in its
/// quarantine (up to 256 MiB) and every byte has shadow memory, so the bound there only catches growth
/// without end (an unbounded flood took gigabytes).
#ifdef HDV_ADDRESS_SANITIZER
constexpr qint64 kRssLimitKiB = 640 * 1024;
#else
constexpr qint64 kRssLimitKiB = 150 * 1024;
#endif
/// How much longer than against a silent server a run may take.
constexpr qint64 kLateMs = 1000;

/// tests/support/misbehaving-server.py in a mode, as a child process on 127.0.0.1.
class ScriptedServer {
public:
    ~ScriptedServer() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    static QString python() { return QStandardPaths::findExecutable(QStringLiteral("python3")); }

    bool start(const QString& mode, QString& reason) {
        m_process.start(python(), {QStringLiteral(HDV_MISBEHAVING_SERVER), mode});
        if (!m_process.waitForReadyRead(10000)) {
            reason = QStringLiteral("the scripted server did not start: ") +
                     QString::fromLocal8Bit(m_process.readAllStandardError());
            return false;
        }
        m_port = m_process.readLine().trimmed().toUShort();
        return m_port != 0;
    }
    QString url(const char* scheme) const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(m_port);
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

/// The peak resident memory of a running process, from the system's own record.
qint64 PeakRssKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

struct MeasuredRun {
    ToolRun tool;
    qint64 peakKiB = 0;
    qint64 elapsedMs = 0;
};

MeasuredRun RunMeasured(const CliBench& bench, const QStringList& arguments) {
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(HDV_CLI_PATH), QStringList{"--settings", bench.settingsFile()} + arguments);
    MeasuredRun run;
    if (!process.waitForStarted(10000))
        return run;
    const qint64 pid = process.processId();
    // The peak is read while the process lives; the last reading is at most one round before its end.
    while (!process.waitForFinished(20)) {
        run.peakKiB = std::max(run.peakKiB, PeakRssKiB(pid));
        if (clock.elapsed() > 60000) {
            process.kill();
            process.waitForFinished();
            run.tool.err = QStringLiteral("did not end within a minute");
            return run;
        }
    }
    run.elapsedMs = clock.elapsed();
    run.tool.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.tool.out = QString::fromUtf8(process.readAllStandardOutput());
    run.tool.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

/// The longest line of the as-run files under a folder, and the largest file.
struct AsRunSizes {
    qsizetype longestLine = 0;
    qint64 largestFile = 0;
};
AsRunSizes AsRunSizesUnder(const QString& folder) {
    AsRunSizes sizes;
    QDirIterator files(folder, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        sizes.largestFile = std::max(sizes.largestFile, file.size());
        while (!file.atEnd())
            sizes.longestLine = std::max(sizes.longestLine, file.readLine().size());
    }
    return sizes;
}

struct HostileCase {
    const char* mode;
    const char* scheme;
    const char* message; // what the tool says
    int code;
};

// Servers that misbehave each in their own way: a flood took 4.9 GB and a 1.2 GB as-run log with a line of
// 674 MB, and ran 37 s on a 10 s time-out; a Telnet server that negotiates without end was answered every
// time (463 MB, 328 MB of answers). Each costs bounded memory, disk and time now, and says what happened.
TEST(CliAgainstHostileServers, EachCostsBoundedMemoryDiskAndTimeAndSaysWhatHappened) {
    if (ScriptedServer::python().isEmpty())
        GTEST_SKIP() << "python3 is not installed: the scripted servers need it";
    CliBench bench{5};
    bench.store(QStringLiteral("QX_Model"), QStringLiteral("5"));
    bench.store(QStringLiteral("AsRunDayLimit"), QStringLiteral("1"));
    const QStringList status{QStringLiteral("--timeout"), QStringLiteral("1"), QStringLiteral("status")};

    ScriptedServer silent;
    QString reason;
    ASSERT_TRUE(silent.start(QStringLiteral("silent"), reason)) << reason.toStdString();
    const MeasuredRun quiet = RunMeasured(bench, QStringList{"--port", silent.url("tcp")} + status);
    ASSERT_EQ(quiet.tool.code, 1) << quiet.tool.err.toStdString();
    EXPECT_TRUE(quiet.tool.err.contains(QStringLiteral("did not report its settings within 1 s")))
        << quiet.tool.err.toStdString();

    const HostileCase cases[] = {
        {"flood", "tcp", "did not report its settings within 1 s", 1},
        {"escaped", "rfc2217", "did not report its settings within 1 s", 1},
        {"negotiate", "rfc2217", "negotiates Telnet options without end", 3},
        {"subneg", "rfc2217", "did not report its settings within 1 s", 1},
        {"close-after", "rfc2217", "closed the connection", 3},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.mode);
        ScriptedServer server;
        ASSERT_TRUE(server.start(QLatin1String(c.mode), reason)) << reason.toStdString();
        const MeasuredRun run = RunMeasured(bench, QStringList{"--port", server.url(c.scheme)} + status);
        std::cout << "[ FIGURE ] " << c.mode << ": peak RSS " << run.peakKiB / 1024 << " MiB, "
                  << run.elapsedMs << " ms (silent server: " << quiet.peakKiB / 1024 << " MiB, "
                  << quiet.elapsedMs << " ms)\n";
        EXPECT_EQ(run.tool.code, c.code) << run.tool.err.toStdString();
        EXPECT_TRUE(run.tool.err.contains(QLatin1String(c.message))) << run.tool.err.toStdString();
        EXPECT_LT(run.peakKiB, kRssLimitKiB);
        EXPECT_LT(run.elapsedMs, quiet.elapsedMs + kLateMs);
    }

    const AsRunSizes asRun = AsRunSizesUnder(bench.scratch(QStringLiteral("data")));
    EXPECT_LE(asRun.largestFile, 1024 * 1024 + 512);
    EXPECT_LE(asRun.longestLine, 4096 + 200);

    // Nobody listens: said at once.
    const QString refused = QStringLiteral("tcp://127.0.0.1:1");
    const MeasuredRun closed = RunMeasured(bench, QStringList{"--port", refused} + status);
    EXPECT_EQ(closed.tool.code, 3) << closed.tool.err.toStdString();
    EXPECT_TRUE(closed.tool.err.contains(QStringLiteral("could not be opened")))
        << closed.tool.err.toStdString();
    EXPECT_LT(closed.elapsedMs, quiet.elapsedMs);
}

} // namespace

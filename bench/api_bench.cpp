// The automation interface under load: the program runs as a headless process with its interface on
// 127.0.0.1, against an emulated HD generator in this process that reads no faster than a 9600-baud line.
//
// - Status: wrk asks for /api/v1/status; requests per second and the 99th percentile of the latency
//   (goal: at least 2,000/s, p99 under 5 ms on a 2-core machine).
// - The same while a 256 x 128 logo goes into a slot through the interface, and the share of the line the
//   download kept meanwhile: the bytes the generator read against 960 a second (goal: at least 99 %),
//   beside its share over as long a span with no requests.
// - Take to the line: from a take request's last byte written to the first byte the generator reads
//   (goal: within one 25 ms tick).
//
// Options: --program=PATH (hdvistrel; found beside the benchmarks otherwise), --seconds=N (each wrk run,
// 10 by default), --logo=WxH, --takes=N (20 by default), --connections=N (wrk's, 16 by default: wrk asks
// as fast as the answers come, so the latency it sees is that of a queue this deep). Needs wrk and curl.

#include "bench/ToolPath.h"
#include "emulator/DeviceEmulator.h"
#include "emulator/LogoGenerator.h"
#include "image/BitmapWriter.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

QString g_program;
int g_seconds = 10;
int g_width = 256;
int g_height = 128;
int g_takes = 20;
int g_connections = 16;

/// What a wrk run measured.
struct WrkFigures {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    qint64 failures = 0; // answers other than 2xx and 3xx, and socket errors
    QString problem;
};

double milliseconds(const QString& figure, const QString& unit) {
    const double value = figure.toDouble();
    if (unit == QLatin1String("us"))
        return value / 1000.0;
    if (unit == QLatin1String("s"))
        return value * 1000.0;
    return value;
}

/// The emulated generator and the program talking to it, with the interface on a free port.
class Station {
public:
    Station() : m_logic(5) {
        m_device.setResponder(&m_logic);
        m_device.setReadPacing(hdv::emu::DeviceEmulator::kLineBytesPerSecond);
        QObject::connect(&m_device, &hdv::emu::DeviceEmulator::bytesReceived, &m_device,
                         [this](const QByteArray& chunk) {
                             m_read += chunk.size();
                             if (m_firstByteAt < 0 && m_clock.isValid())
                                 m_firstByteAt = m_clock.nsecsElapsed();
                         });
    }
    ~Station() {
        m_program.terminate();
        if (!m_program.waitForFinished(5000))
            m_program.kill();
        m_program.waitForFinished(5000);
    }

    bool start(QString& problem) {
        if (!m_device.open()) {
            problem = QStringLiteral("no pseudo-terminal");
            return false;
        }
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        const QString settings = m_folder.filePath(QStringLiteral("HDVistrel.ini"));
        QFile file(settings);
        // The HD model; no rate limit, so that wrk measures the server and not the limiter.
        if (!file.open(QIODevice::WriteOnly) || file.write("[FormInit]\nQX_Model=5\nApiRate=0\n") < 0) {
            problem = QStringLiteral("cannot write the settings");
            return false;
        }
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_folder.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.path());
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(g_program, {QStringLiteral("--headless"), QStringLiteral("--settings"), settings,
                                    QStringLiteral("--port"), m_device.slavePath(),
                                    QStringLiteral("--api-port"), QString::number(m_port)});
        // Up once the link to the generator has answered.
        const bool up = hdv::test::runEventsUntil(
            [&] {
                if (m_program.state() == QProcess::NotRunning)
                    return true;
                const QJsonObject status = get(QStringLiteral("/api/v1/status"));
                return status[QStringLiteral("link")][QStringLiteral("state")].toString() ==
                       QLatin1String("answered");
            },
            60000);
        if (!up || m_program.state() == QProcess::NotRunning) {
            problem = QStringLiteral("the program did not come up with its interface and link");
            return false;
        }
        return true;
    }

    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

    /// curl, with the generator reading meanwhile; the body as JSON.
    QJsonObject curl(const QStringList& arguments) {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   QStringList{QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("10")} +
                       arguments);
        hdv::test::runEventsUntil([&] { return curl.state() == QProcess::NotRunning; }, 15000);
        return QJsonDocument::fromJson(curl.readAllStandardOutput()).object();
    }
    QJsonObject get(const QString& path) { return curl({url(path)}); }

    WrkFigures wrk(const QString& path) {
        WrkFigures figures;
        QProcess wrk;
        wrk.start(QStringLiteral("wrk"),
                  {QStringLiteral("-t2"), QStringLiteral("-c%1").arg(g_connections),
                   QStringLiteral("-d%1s").arg(g_seconds), QStringLiteral("--latency"), url(path)});
        hdv::test::runEventsUntil([&] { return wrk.state() == QProcess::NotRunning; },
                                  (g_seconds + 30) * 1000);
        const QString out = QString::fromUtf8(wrk.readAllStandardOutput());
        const QRegularExpressionMatch rate =
            QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out);
        const QRegularExpressionMatch p99 =
            QRegularExpression(QStringLiteral("\\n\\s+99%\\s+([0-9.]+)(us|ms|s)")).match(out);
        if (!rate.hasMatch() || !p99.hasMatch()) {
            figures.problem =
                QStringLiteral("wrk said: ") + out + QString::fromUtf8(wrk.readAllStandardError());
            return figures;
        }
        figures.requestsPerSecond = rate.captured(1).toDouble();
        figures.p99Ms = milliseconds(p99.captured(1), p99.captured(2));
        for (const QString& failure : {QStringLiteral("Non-2xx or 3xx responses:\\s+(\\d+)"),
                                       QStringLiteral("Socket errors: connect (\\d+)")}) {
            const QRegularExpressionMatch m = QRegularExpression(failure).match(out);
            if (m.hasMatch())
                figures.failures += m.captured(1).toLongLong();
        }
        return figures;
    }

    qint64 bytesRead() const { return m_read; }

    /// Nanoseconds from the take request's last byte to the generator's first byte read, or -1.
    qint64 takeToLine(const QByteArray& state, int settleMs) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (!socket.waitForConnected(5000))
            return -1;
        const QByteArray body = "{\"state\":\"" + state + "\"}";
        const QByteArray request = "POST /api/v1/take HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                   "Content-Type: application/json\r\nContent-Length: " +
                                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
        // Whatever the status poll had on its way is read before the clock starts.
        hdv::test::runEventsFor(settleMs);
        m_firstByteAt = -1;
        m_clock.start();
        socket.write(request);
        socket.flush();
        hdv::test::runEventsUntil([&] { return m_firstByteAt >= 0; }, 5000);
        const qint64 took = m_firstByteAt;
        hdv::test::runEventsUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
        m_clock.invalidate();
        return took;
    }

    QTemporaryDir& folder() { return m_folder; }

private:
    hdv::emu::DeviceEmulator m_device;
    hdv::emu::LogoGenerator m_logic;
    QTemporaryDir m_folder;
    QProcess m_program;
    quint16 m_port = 0;
    qint64 m_read = 0;
    QElapsedTimer m_clock;
    qint64 m_firstByteAt = -1;
};

std::unique_ptr<Station> g_station;
QString g_stationProblem;

Station* station(benchmark::State& state) {
    if (g_program.isEmpty()) {
        state.SkipWithError("hdvistrel not found; pass --program=PATH");
        return nullptr;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
        state.SkipWithError("wrk and curl are needed");
        return nullptr;
    }
    if (!g_station && g_stationProblem.isEmpty()) {
        g_station = std::make_unique<Station>();
        if (!g_station->start(g_stationProblem))
            g_station.reset();
    }
    if (!g_station)
        state.SkipWithError(g_stationProblem.toStdString().c_str());
    return g_station.get();
}

void report(benchmark::State& state, const WrkFigures& figures) {
    state.counters["requests_per_s"] = figures.requestsPerSecond;
    state.counters["p99_ms"] = figures.p99Ms;
    state.counters["failures"] = double(figures.failures);
    state.counters["goal_requests_per_s"] = 2000;
    state.counters["goal_p99_ms"] = 5;
}

void StatusUnderLoad(benchmark::State& state) {
    Station* s = station(state);
    if (!s)
        return;
    for (auto _ : state) {
        const WrkFigures figures = s->wrk(QStringLiteral("/api/v1/status"));
        if (!figures.problem.isEmpty()) {
            state.SkipWithError(figures.problem.toStdString().c_str());
            return;
        }
        state.SetIterationTime(g_seconds);
        report(state, figures);
    }
}
BENCHMARK(StatusUnderLoad)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

/// The bytes the generator read in a span, in percent of what a 9600-baud line carries in it.
double share(qint64 bytes, double seconds) {
    return 100.0 * double(bytes) / (double(hdv::emu::DeviceEmulator::kLineBytesPerSecond) * seconds);
}

void StatusWhileALogoIsSent(benchmark::State& state) {
    Station* s = station(state);
    if (!s)
        return;
    for (auto _ : state) {
        std::vector<std::uint8_t> rows;
        for (int i = 0; i < g_width * g_height; ++i)
            rows.insert(rows.end(), {std::uint8_t(i), std::uint8_t(i / g_width), 90});
        const QString logo = s->folder().filePath(QStringLiteral("logo.bmp"));
        QFile file(logo);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(hdv::TrueColourBitmap(g_width, g_height, rows)) < 0) {
            state.SkipWithError("cannot write the logo");
            return;
        }
        file.close();
        const QJsonObject accepted =
            s->curl({QStringLiteral("-X"), QStringLiteral("PUT"), QStringLiteral("-H"),
                     QStringLiteral("Content-Type: image/bmp"), QStringLiteral("--data-binary"),
                     QLatin1Char('@') + logo, s->url(QStringLiteral("/api/v1/slots/2"))});
        const QString transfer =
            QStringLiteral("/api/v1/transfers/%1").arg(accepted[QStringLiteral("id")].toInt());
        // Measured once the lines flow: the erase before them is the device's time, not the line's.
        const bool flowing = hdv::test::runEventsUntil(
            [&] { return s->get(transfer)[QStringLiteral("bytesDone")].toInteger() > 2048; }, 60000);
        if (!flowing) {
            state.SkipWithError("the download did not start");
            return;
        }
        // The line's share with no one asking, then with wrk asking as fast as it can.
        const qint64 quietBefore = s->bytesRead();
        QElapsedTimer quiet;
        quiet.start();
        hdv::test::runEventsFor(g_seconds * 1000);
        const double quietShare = share(s->bytesRead() - quietBefore, double(quiet.nsecsElapsed()) / 1e9);
        const qint64 readBefore = s->bytesRead();
        QElapsedTimer window;
        window.start();
        const WrkFigures figures = s->wrk(QStringLiteral("/api/v1/status"));
        const double seconds = double(window.nsecsElapsed()) / 1e9;
        const qint64 read = s->bytesRead() - readBefore;
        const QJsonObject after = s->get(transfer);
        s->curl({QStringLiteral("-X"), QStringLiteral("DELETE"), s->url(transfer)});
        hdv::test::runEventsUntil(
            [&] { return s->get(transfer)[QStringLiteral("state")].toString() != QLatin1String("running"); },
            30000);
        if (!figures.problem.isEmpty()) {
            state.SkipWithError(figures.problem.toStdString().c_str());
            return;
        }
        if (after[QStringLiteral("state")].toString() != QLatin1String("running")) {
            state.SkipWithError("the download ended inside the window; give a larger --logo");
            return;
        }
        state.SetIterationTime(seconds);
        report(state, figures);
        state.counters["line_share_pct"] = share(read, seconds);
        state.counters["line_share_quiet_pct"] = quietShare;
        state.counters["goal_line_share_pct"] = 99;
    }
}
BENCHMARK(StatusWhileALogoIsSent)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void TakeToTheLine(benchmark::State& state) {
    Station* s = station(state);
    if (!s)
        return;
    for (auto _ : state) {
        std::vector<double> ms;
        for (int i = 0; i < g_takes; ++i) {
            // Spread over the status poll's cycle: a take that follows a poll waits for the port's re-open.
            const qint64 ns = s->takeToLine(i % 2 == 0 ? "on" : "off", 300 + (i * 379) % 2000);
            if (ns < 0) {
                state.SkipWithError("a take did not reach the line");
                return;
            }
            ms.push_back(double(ns) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        state.SetIterationTime(ms[ms.size() / 2] / 1000.0);
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["max_ms"] = ms.back();
        state.counters["goal_ms"] = 25;
    }
}
BENCHMARK(TakeToTheLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--program=", 10) == 0)
            g_program = QString::fromLocal8Bit(argv[i] + 10);
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            g_seconds = std::max(1, std::atoi(argv[i] + 10));
        if (std::strncmp(argv[i], "--logo=", 7) == 0)
            std::sscanf(argv[i] + 7, "%dx%d", &g_width, &g_height);
        if (std::strncmp(argv[i], "--takes=", 8) == 0)
            g_takes = std::max(1, std::atoi(argv[i] + 8));
        if (std::strncmp(argv[i], "--connections=", 14) == 0)
            g_connections = std::max(2, std::atoi(argv[i] + 14));
    }
    if (g_program.isEmpty())
        g_program = hdv::bench::FindBuiltProgram(QStringLiteral("hdvistrel"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_station.reset();
    return 0;
}

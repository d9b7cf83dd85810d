// The window's start against a bare Qt window: time from starting the process to the window's first paint,
// and peak memory 3 s after start, in interleaved runs, offscreen. The program runs on its emulated device
// with settings kept from a first, uncounted start, as an operator's second start finds them; its line on
// standard error says where the time went (each phase's end, counted from the process's start).
// Usage: startup_bench [--runs=N] [--program=PATH] [--bare=PATH]; run from the build folder.
#include "bench/ToolPath.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The memory reading is due this many milliseconds after the clock that starts just before the
// process is spawned; when the first paint arrives later than that, the memory is read at once.
constexpr int kMemoryAfterMs = 3000;
// Bounds both the wait for the process to start and the wait for its startup line on standard
// error.
constexpr int kStartLimitMs = 20000;

// One start's measurements; a zero means the value was not found.
struct Run {
    double firstPaintMs = 0;
    double peakMemoryMb = 0;
    std::vector<std::pair<QString, double>> phases; // the program's own marks, in their order

    // Linear search in which the first mark with the name wins; an absent name gives 0, so a start
    // whose line lacks "first paint" counts as not painted.
    double phase(const QString& name) const {
        for (const auto& [n, at] : phases)
            if (n == name)
                return at;
        return 0;
    }
};

// Accepts only the "--name=value" form and takes the first match: for "--runs=5" this gives "5";
// an absent option gives an empty string.
QString optionValue(int argc, char** argv, const char* name) {
    const QByteArray prefix = QByteArray("--") + name + '=';
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith(prefix))
            return QString::fromLocal8Bit(QByteArray(argv[i]).mid(prefix.size()));
    return {};
}

/// VmHWM of a running process, in MB.
double peakMemoryMb(qint64 pid) {
    // Reads the Linux per-process status file; an unreadable file or a missing VmHWM line gives 0,
    // which the report then shows as a zero median.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression hwm(QStringLiteral("^VmHWM:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(status.read(64 * 1024)));
    // The kB figure is divided by 1024: "VmHWM: 204800 kB" gives 200.0 MB.
    return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : 0;
}

// Starts the program once, waits for its "startup:" line, takes its marks, waits until about 3 s
// after start to read the memory peak, then stops it; gives nothing when the process does not
// start or reports no positive first paint.
std::optional<Run> startOnce(const QString& program, const QStringList& arguments, const QString& home) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // HOME and the XDG folders all point into the same folder for every start, so settings written
    // by one start are found by the next.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    const auto spawned = std::chrono::steady_clock::now();
    // Passes the steady-clock reading taken just before the spawn, in nanoseconds since that
    // clock's epoch.
    env.insert(QStringLiteral("HDV_STARTUP_TRACE"),
               QString::number(
                   std::chrono::duration_cast<std::chrono::nanoseconds>(spawned.time_since_epoch()).count()));
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted(kStartLimitMs))
        return std::nullopt;

    Run run;
    QByteArray err;
    // Takes each " words number ms" group of the line: " first paint 412.5 ms" gives ("first
    // paint", 412.5).
    const QRegularExpression phase(QStringLiteral(" ([a-z ]+) ([0-9.]+) ms"));
    // waitForReadyRead returns early when output arrives, so standard error is gathered as it
    // comes; the loop goes on until a complete line holding "startup:" is seen, or until 20 s have
    // passed.
    while (clock.elapsed() < kStartLimitMs) {
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
        const qsizetype at = err.indexOf("startup:");
        if (at < 0 || err.indexOf('\n', at) < 0)
            continue;
        const QString line = QString::fromLocal8Bit(err.mid(at, err.indexOf('\n', at) - at));
        for (auto it = phase.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            run.phases.emplace_back(m.captured(1), m.captured(2).toDouble());
        }
        run.firstPaintMs = run.phase(QStringLiteral("first paint"));
        // Stops at the first complete startup line, even one without a first-paint mark; the check
        // below then rejects that run.
        break;
    }
    if (run.firstPaintMs <= 0) {
        std::fprintf(stderr, "%s did not paint: %s\n", qPrintable(program), err.constData());
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    // Sleeps for what is left of the 3 s; for example, a paint at 800 ms means a sleep of about
    // 2200 ms.
    QThread::msleep(std::max<qint64>(0, kMemoryAfterMs - clock.elapsed()));
    run.peakMemoryMb = peakMemoryMb(process.processId());
    // Asks the process to end and kills it if it has not ended within 10 s, so no start outlives
    // its measurement.
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return run;
}

// For an even count this takes the upper of the two middle values: {3,1,2,4} sorts to {1,2,3,4}
// and gives 3. An empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int asked = optionValue(argc, argv, "runs").toInt();
    // A missing, non-numeric, zero or negative count falls back to 9 runs.
    const int runs = asked > 0 ? asked : 9;
    QString program = optionValue(argc, argv, "program");
    if (program.isEmpty())
        program = hdv::bench::FindBuiltProgram(QStringLiteral("hdvistrel"));
    QString bare = optionValue(argc, argv, "bare");
    if (bare.isEmpty())
        bare = hdv::bench::FindBuiltProgram(QStringLiteral("bare_window"));
    if (program.isEmpty() || bare.isEmpty()) {
        std::fprintf(stderr, "hdvistrel or bare_window not found; pass --program=PATH and --bare=PATH\n");
        return 2;
    }
    // One temporary home serves every start, so the counted starts find the settings written by
    // the first start.
    QTemporaryDir home;
    const QStringList programArguments{QStringLiteral("--emulator"), QStringLiteral("--api-port"),
                                       QStringLiteral("0")};
    // The first start writes the settings; it is not counted.
    if (!startOnce(program, programArguments, home.path())) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }

    std::vector<Run> ours, theirs;
    // Each round starts the bare window first and then the program, so changes in machine load
    // fall on both alike; any failed start ends the benchmark with 1 and no report.
    for (int i = 0; i < runs; ++i) {
        const std::optional<Run> bareRun = startOnce(bare, {}, home.path());
        const std::optional<Run> programRun = startOnce(program, programArguments, home.path());
        if (!bareRun || !programRun)
            return 1;
        theirs.push_back(*bareRun);
        ours.push_back(*programRun);
    }

    auto column = [](const std::vector<Run>& from, auto field) {
        std::vector<double> values;
        for (const Run& r : from)
            values.push_back(field(r));
        return values;
    };
    const double ourPaint = median(column(ours, [](const Run& r) { return r.firstPaintMs; }));
    const double barePaint = median(column(theirs, [](const Run& r) { return r.firstPaintMs; }));
    const double ourMemory = median(column(ours, [](const Run& r) { return r.peakMemoryMb; }));
    const double bareMemory = median(column(theirs, [](const Run& r) { return r.peakMemoryMb; }));
    std::printf("%d interleaved runs, medians\n", runs);
    // barePaint is never zero here, because every counted run needed a positive first paint.
    std::printf("start to first paint: program %.1f ms, bare window %.1f ms, ratio %.2f (goal 1.2)\n",
                ourPaint, barePaint, ourPaint / barePaint);
    std::printf("peak memory 3 s after start: program %.1f MB, bare window %.1f MB, ratio %.2f (goal 1.25)\n",
                ourMemory, bareMemory, ourMemory / bareMemory);
    // Phase names come from the first run's marks, and a run lacking a mark counts 0 for it;
    // front() is safe because runs is at least 1.
    auto phases = [&column](const char* who, const std::vector<Run>& from) {
        std::printf("%s's phases (end of each, from the process's start):", who);
        for (const auto& mark : from.front().phases) {
            const QString key = mark.first;
            std::printf(" %s %.1f ms;", qPrintable(key),
                        median(column(from, [&key](const Run& r) { return r.phase(key); })));
        }
        std::printf("\n");
    };
    phases("program", ours);
    phases("bare window", theirs);
    return 0;
}

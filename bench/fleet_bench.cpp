// A logo sent to a fleet of generators by one run of the command-line tool: the whole program, as a
// process, against emulated HD generators on pseudo-terminals that read no faster than a 9600-baud line.
// Sending to eight takes no more than 1.1 times as long as sending to one.
//
// The default logo is 256 x 128 (a send of about 70 s at line speed, so the two runs take some minutes);
// --logo=WxH picks a smaller one for a quick check. Run from the build folder, or pass --cli=PATH.

#include "bench/ToolPath.h"
#include "emulator/DeviceEmulator.h"
#include "emulator/LogoGenerator.h"
#include "image/BitmapWriter.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

QString g_tool;
int g_width = 256;
int g_height = 128;
double g_oneSeconds = 0;

struct Generator {
    Generator() : logic(5) {
        device.setResponder(&logic);
        device.setReadPacing(hdv::emu::DeviceEmulator::kLineBytesPerSecond);
    }
    hdv::emu::DeviceEmulator device;
    hdv::emu::LogoGenerator logic;
};

/// One send of the logo to `count` generators: seconds from starting the tool to its exit, or -1 when it
/// failed or a generator did not store the logo.
double sendToFleet(int count, QString& problem) {
    QTemporaryDir folder;
    const QString logo = folder.filePath(QStringLiteral("logo.bmp"));
    std::vector<std::uint8_t> rows;
    for (int i = 0; i < g_width * g_height; ++i)
        rows.insert(rows.end(), {std::uint8_t(i), std::uint8_t(i / g_width), 90});
    QFile file(logo);
    if (!file.open(QIODevice::WriteOnly) || file.write(hdv::TrueColourBitmap(g_width, g_height, rows)) < 0) {
        problem = QStringLiteral("cannot write the logo");
        return -1;
    }
    file.close();

    std::vector<std::unique_ptr<Generator>> fleet;
    QStringList arguments{QStringLiteral("--settings"), folder.filePath(QStringLiteral("HDVistrel.ini")),
                          QStringLiteral("--model"), QStringLiteral("5")};
    for (int i = 0; i < count; ++i) {
        fleet.push_back(std::make_unique<Generator>());
        if (!fleet.back()->device.open()) {
            problem = QStringLiteral("no pseudo-terminal");
            return -1;
        }
        arguments << QStringLiteral("--port") << fleet.back()->device.slavePath();
    }
    arguments << QStringLiteral("send-logo") << QStringLiteral("--slot") << QStringLiteral("2") << logo;

    QProcess tool;
    QElapsedTimer clock;
    clock.start();
    tool.start(g_tool, arguments);
    // The generators live in this process: they keep reading while the tool runs.
    hdv::test::runEventsUntil([&] { return tool.state() == QProcess::NotRunning; }, 30 * 60 * 1000);
    const double seconds = double(clock.elapsed()) / 1000.0;
    if (tool.state() != QProcess::NotRunning || tool.exitCode() != 0) {
        tool.kill();
        problem = QStringLiteral("the tool failed: ") + QString::fromUtf8(tool.readAllStandardError());
        return -1;
    }
    for (const std::unique_ptr<Generator>& generator : fleet) {
        if (generator->logic.state().images.count(2) == 0) {
            problem = QStringLiteral("a generator did not store the logo");
            return -1;
        }
    }
    return seconds;
}

void FleetSendLogo(benchmark::State& state) {
    if (g_tool.isEmpty()) {
        state.SkipWithError("hdvistrel-cli not found; pass --cli=PATH");
        return;
    }
    const int count = int(state.range(0));
    for (auto _ : state) {
        QString problem;
        const double seconds = sendToFleet(count, problem);
        if (seconds < 0) {
            state.SkipWithError(problem.toStdString().c_str());
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["seconds"] = seconds;
        if (count == 1)
            g_oneSeconds = seconds;
        else if (g_oneSeconds > 0)
            state.counters["ratio_to_one"] = seconds / g_oneSeconds;
    }
    state.counters["logo_pixels"] = double(g_width) * g_height;
    state.counters["target_ratio"] = 1.1;
}
BENCHMARK(FleetSendLogo)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_tool = hdv::bench::CommandLineToolFrom(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--logo=", 7) == 0)
            std::sscanf(argv[i] + 7, "%dx%d", &g_width, &g_height);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

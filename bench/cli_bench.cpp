// Start-up of the command-line tool: from starting the process to its first command reaching the device.
// Nothing is sent before the link is ready, so this is the start-up to a ready link plus one send.
//
// The program's own link initialisation takes 2.1 s after the port opens; the tool is to stay within
// 200 ms of that. Run from the build folder, or pass the tool's path as --cli=PATH.

#include "bench/ToolPath.h"
#include "emulator/DeviceEmulator.h"
#include "emulator/LogoGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

QString g_tool;

/// One run of `hdvistrel-cli take on` against an emulated device: milliseconds until "AT1" arrived, or -1.
qint64 timeToFirstCommand(const QString& settingsFile) {
    hdv::emu::DeviceEmulator device;
    hdv::emu::LogoGenerator generator(5);
    device.setResponder(&generator);
    if (!device.open())
        return -1;
    QProcess tool;
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 arrivedMs = -1;
    QObject::connect(&device, &hdv::emu::DeviceEmulator::bytesReceived, &loop, [&] {
        if (arrivedMs < 0 && device.received().contains("AT1    "))
            arrivedMs = clock.elapsed();
    });
    QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    clock.start();
    tool.start(g_tool, {QStringLiteral("--settings"), settingsFile, QStringLiteral("--port"),
                        device.slavePath(), QStringLiteral("take"), QStringLiteral("on")});
    loop.exec();
    return tool.exitCode() == 0 ? arrivedMs : -1;
}

/// firstRun: every start finds no settings, as the very first start on a machine does, and writes the
/// defaults of every key; otherwise the settings exist, as they do once the program has run.
void measure(benchmark::State& state, bool firstRun) {
    if (g_tool.isEmpty()) {
        state.SkipWithError("hdvistrel-cli not found; pass --cli=PATH");
        return;
    }
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("HDVistrel.ini"));
    if (!firstRun && timeToFirstCommand(settings) < 0) {
        state.SkipWithError("the command did not reach the device");
        return;
    }
    double worstMs = 0;
    for (auto _ : state) {
        if (firstRun)
            QFile::remove(settings);
        const qint64 ms = timeToFirstCommand(settings);
        if (ms < 0) {
            state.SkipWithError("the command did not reach the device");
            return;
        }
        state.SetIterationTime(double(ms) / 1000.0);
        worstMs = std::max(worstMs, double(ms));
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["target_ms"] = 2100 + 200;
}

void StartToReadyLink(benchmark::State& state) {
    measure(state, false);
}
void FirstStartToReadyLink(benchmark::State& state) {
    measure(state, true);
}
BENCHMARK(StartToReadyLink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(FirstStartToReadyLink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_tool = hdv::bench::CommandLineToolFrom(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// `hdvistrel-cli preview` of a 512 x 512 logo, start to finish: process start, settings, the on-air
// arithmetic and the PNG. Goal: 40 ms or less. Also the PNG alone at the fast level the tool writes and at
// zlib's default, to show what the level costs. Run from the build folder, or pass --cli=PATH.
#include "bench/ToolPath.h"
#include "image/PngEncoding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <sys/resource.h>

namespace {

QString g_tool;

/// A 512 x 512 picture with ramps and a keyed band, the kind of content a station logo has.
QImage Logo() {
    QImage image(512, 512, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool keyed = x / 32 == 3;
            image.setPixel(x, y, keyed ? qRgb(16, 16, 16) : qRgb(x & 0xff, y & 0xff, (x ^ y) & 0xff));
        }
    }
    return image;
}

/// Processor time (user and system) of every child reaped so far, in milliseconds.
double childrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

/// Wall time of whole runs of the tool with `arguments`, start to exit; and, less at the mercy of a busy
/// machine, the processor time each run took.
void timeRuns(benchmark::State& state, const QStringList& arguments) {
    if (g_tool.isEmpty()) {
        state.SkipWithError("hdvistrel-cli not found; pass --cli=PATH");
        return;
    }
    const double cpuBefore = childrenCpuMs();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess tool;
        tool.start(g_tool, arguments);
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0) {
            state.SkipWithError(qPrintable(QString::fromLocal8Bit(tool.readAllStandardError())));
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["cpu_ms_per_run"] = (childrenCpuMs() - cpuBefore) / double(state.iterations());
}

void PreviewCommand512(benchmark::State& state) {
    QTemporaryDir folder;
    const QString logo = folder.filePath(QStringLiteral("logo.bmp"));
    if (!Logo().save(logo, "BMP")) {
        state.SkipWithError("cannot write the logo");
        return;
    }
    timeRuns(state, {QStringLiteral("--settings"), folder.filePath(QStringLiteral("HDVistrel.ini")),
                     QStringLiteral("preview"), logo, QStringLiteral("-o"),
                     folder.filePath(QStringLiteral("onair.png"))});
    state.counters["target_ms"] = 40;
}
BENCHMARK(PreviewCommand512)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

/// The floor under any run of the tool on this machine: loading Qt and its libraries, then exiting.
void ToolVersionOnly(benchmark::State& state) {
    timeRuns(state, {QStringLiteral("--version")});
}
BENCHMARK(ToolVersionOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void EncodePng512(benchmark::State& state) {
    const QImage picture = Logo().convertToFormat(QImage::Format_ARGB32);
    QByteArray png;
    for (auto _ : state)
        benchmark::DoNotOptimize(hdv::EncodePng(picture, int(state.range(0)), png));
    state.counters["bytes"] = double(png.size());
}
BENCHMARK(EncodePng512)->Arg(hdv::kFastPngCompression)->Arg(6)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_tool = hdv::bench::CommandLineToolFrom(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The on-air preview follows the controls: every change of the colour key, the data type or "Negative"
// redraws it on the window's thread. Goal: a 512 x 512 logo in 20 ms or less.
#include "image/OnAirPicture.h"

#include <benchmark/benchmark.h>

using namespace hdv;

namespace {

/// A 24-bit 512 x 512 logo with a colour ramp and a keyed band, decoded as the preview keeps it.
BitmapImage Logo() {
    BitmapImage image;
    BitmapHeaders& h = image.headers;
    h.width = 512;
    h.height = 512;
    h.bitCount = 24;
    h.infoSize = 40;
    image.pixels = QByteArray(h.rowStride() * h.height, '\0');
    for (int y = 0; y < h.height; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(image.pixels.data()) + y * h.rowStride();
        for (int x = 0; x < h.width; ++x) {
            const bool keyed = x / 32 == 3;
            row[3 * x] = std::uint8_t(keyed ? 16 : x);
            row[3 * x + 1] = std::uint8_t(keyed ? 16 : y);
            row[3 * x + 2] = std::uint8_t(keyed ? 16 : x ^ y);
        }
    }
    return image;
}

OnAirOptions Options(PixelFormat format) {
    OnAirOptions options;
    options.format = format;
    options.colours.transparent = 16;
    options.colours.key = {16, 16, 16};
    return options;
}

void OnAirRedraw512(benchmark::State& bench, PixelFormat format) {
    const BitmapImage logo = Logo();
    const OnAirOptions options = Options(format);
    for (auto _ : bench) {
        const QImage shown = OverBackdrop(ComputeOnAir(logo, options));
        benchmark::DoNotOptimize(shown.constBits());
    }
}

void DifferenceRedraw512(benchmark::State& bench) {
    const BitmapImage logo = Logo();
    const QImage source = SourceColours(logo);
    const OnAirOptions options = Options(PixelFormat::YCbCr);
    for (auto _ : bench) {
        QImage marks;
        const DifferenceFigures figures = CompareWithSource(source, ComputeOnAir(logo, options), &marks);
        benchmark::DoNotOptimize(figures.changedPixels);
        benchmark::DoNotOptimize(marks.constBits());
    }
}

} // namespace

BENCHMARK_CAPTURE(OnAirRedraw512, ycbcr, PixelFormat::YCbCr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OnAirRedraw512, rgb, PixelFormat::Rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(DifferenceRedraw512)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

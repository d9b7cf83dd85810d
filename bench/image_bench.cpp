// Converting the largest HD logo runs on the window's thread before a download: it must stay short.
#include "core/form/MainForm.h"
#include "core/state/SharedState.h"
#include "image/ImageState.h"
#include "image/PixelConversion.h"
#include "image/SlotHolding.h"
#include "link/ErrorFrame.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace hdv;

namespace {

// Writes v little-endian into the four bytes from `at`, as the bitmap header fields are stored;
// 54, for example, becomes the bytes 36 00 00 00.
void Put32(QByteArray& b, int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

/// A 24-bit bitmap with a colour ramp, so that every pixel takes the full arithmetic path.
QByteArray TrueColourBitmap(int width, int height) {
    // Each row is padded to a whole number of 4-byte words: for width 512, 512 * 24 = 12288 bits
    // gives 384 words, or 1536 bytes with no padding; for width 5, (120 + 31) / 32 = 4 words, so
    // 16 bytes with one byte of padding.
    const int stride = ((width * 24 + 31) / 32) * 4;
    // The 54 bytes are the 14-byte file header and the 40-byte info header; the buffer starts
    // zeroed, so fields left unset, such as compression, stay 0.
    QByteArray b(54 + stride * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    // File size at offset 2, pixel data offset at 10, info header size at 14, then width and
    // height; a positive height stores the rows bottom-up.
    Put32(b, 2, std::uint32_t(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, std::uint32_t(width));
    Put32(b, 22, std::uint32_t(height));
    // One plane at offset 26 and 24 bits per pixel at 28.
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < height; ++y) {
        char* row = b.data() + 54 + y * stride;
        for (int x = 0; x < width; ++x) {
            // Each pixel is stored blue, green, red; char(x) wraps every 256 columns, so the ramp
            // repeats across a 512-wide logo.
            row[3 * x] = char(x);
            row[3 * x + 1] = char(y);
            row[3 * x + 2] = char(x ^ y);
        }
    }
    return b;
}

void FetchLogoYCbCr512(benchmark::State& bench) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.bmp"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(TrueColourBitmap(512, 512)) < 0) {
        bench.SkipWithError("cannot write the test bitmap");
        return;
    }
    file.close();

    SharedState state;
    DeviceModel model;
    model.setHdFlag(true);
    state.ColourKey = {1, 1, 2, 3};
    MainForm form = DesignMainForm();
    form.transfer.optRGB[0].value = false;
    form.transfer.optRGB[1].value = true;
    ErrorFrame errors(form.error);
    ImageState images;
    images.LogoName[1] = path;
    // pumpPending only counts how often the conversion yields to the event loop; the count is
    // reported per iteration below.
    struct CountingPump final : EventPump {
        void pump() override {}
        void pumpPending() override { ++yields; }
        int yields = 0;
    } pump;
    PixelConversion conversion(state, model, form.transfer, errors, images, &pump);
    // The buffer is sized once and reused, so the loop times the conversion alone and not the
    // allocation.
    std::vector<std::int32_t> buffer(ImageState::kPixelBufferEntries);

    for (auto _ : bench) {
        // A failed conversion ends the run with an error, so a fast failure path is never reported
        // as the conversion's speed.
        if (!conversion.FetchLogo(1, buffer)) {
            bench.SkipWithError("conversion failed");
            return;
        }
        // Together these stop the compiler from dropping the writes into the buffer as unused.
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    bench.counters["yields"] = double(pump.yields) / double(bench.iterations());
    // Counting 512 * 512 pixels per iteration makes the report show pixels per second.
    bench.SetItemsProcessed(bench.iterations() * 512 * 512);
}
BENCHMARK(FetchLogoYCbCr512)->Unit(benchmark::kMillisecond);

/// The strip's lines for fifteen slots of 256 x 128 logos against their files: the first look (every file
/// hashed, as at start-up) and a later look with nothing changed (one stat each).
void StripLinesFifteenSlots(benchmark::State& state, bool firstLook) {
    QTemporaryDir dir;
    const QByteArray bytes = TrueColourBitmap(256, 128);
    std::vector<SlotRecord> records;
    std::vector<QString> paths;
    for (int slot = 1; slot <= 15; ++slot) {
        paths.push_back(dir.filePath(QStringLiteral("logo%1.bmp").arg(slot)));
        QFile file(paths.back());
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        SlotRecord record;
        record.slot = slot;
        record.content = SlotRecord::Content::Logo;
        record.fileName = QStringLiteral("logo%1.bmp").arg(slot);
        record.filePath = paths.back();
        records.push_back(record);
    }
    // One fixed time for every iteration, so each pass describes the slots against the same
    // moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // `warm` outlives the iterations: the first pass fills it, and later passes reuse its entries,
    // while `cold` starts empty on every pass, so each file is fingerprinted again.
    FileFingerprints warm;
    for (auto _ : state) {
        FileFingerprints cold;
        FileFingerprints& fingerprints = firstLook ? cold : warm;
        for (std::size_t i = 0; i < records.size(); ++i)
            benchmark::DoNotOptimize(DescribeSlotHolding(
                records[i], paths[i], MatchOnDisk(records[i], paths[i], fingerprints), now));
    }
}
BENCHMARK_CAPTURE(StripLinesFifteenSlots, first_look, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StripLinesFifteenSlots, nothing_changed, false)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// The editor's conflict scan runs on the window's thread every 2.5 s under Auto Scan: it must stay well
// inside a frame.
#include "schedule/ConflictScan.h"
#include "schedule/WeekPicture.h"
#include "schedule/WeekPlan.h"
#include "support/ScheduleEntries.h"

#include <QPainter>

#include <benchmark/benchmark.h>

using namespace hdv;

namespace {

using test::entry;

/// A day's programme as an operator sets it: a few shows a day, some on weekdays only, a pair that overlaps.
ScheduleTable typicalTable() {
    ScheduleTable table;
    for (int i = 0; i < ScheduleTable::kEntries; ++i)
        table[i] = entry(i * 280, i * 280 + 240, 20, 80, 1 + i % 4, i % 3 == 0 ? 62 : 127);
    table[7] = entry(7 * 280 + 120, 7 * 280 + 400, 4, 8, 2);
    return table;
}

/// The same short cycle for everyone, half of the entries in the gaps of the other half: every pair repeats
/// its relative position within a minute, which the scan settles without walking the day's 1,440 cycles.
ScheduleTable interleavedTable() {
    ScheduleTable table;
    for (int i = 0; i < ScheduleTable::kEntries; ++i)
        table[i] = entry(i % 2 == 0 ? 0 : 2, 5760, 1, 4, 1 + i % 4);
    return table;
}

/// The most work found for the interval computation: short cycles against long ones of prime length, whose
/// relative position does not repeat within a day, so the scan walks their cycles one by one.
ScheduleTable coprimeTable() {
    const int shortCycles[] = {13, 17, 7, 6, 4, 13, 17, 7, 6, 13};
    const int longCycles[] = {449, 457, 461, 463, 467, 479, 443, 439, 433, 431};
    ScheduleTable table;
    for (int k = 0; k < 10; ++k) {
        table[2 * k] = entry(37 * k, 5760, 1 + k % 3, shortCycles[k], 1);
        table[2 * k + 1] = entry(400 - 29 * k, 5760, 1, longCycles[k], 2);
    }
    return table;
}

void BM_ScanForConflicts_Typical(benchmark::State& state) {
    const ScheduleTable table = typicalTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanForConflicts(table));
}
BENCHMARK(BM_ScanForConflicts_Typical)->Unit(benchmark::kMicrosecond);

void BM_ScanForConflicts_Interleaved(benchmark::State& state) {
    const ScheduleTable table = interleavedTable();
    if (ScanForConflicts(table) != ScanForConflictsBySampling(table))
        state.SkipWithError("the two scans disagree");
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanForConflicts(table));
}
BENCHMARK(BM_ScanForConflicts_Interleaved)->Unit(benchmark::kMicrosecond);

void BM_ScanForConflicts_CoprimeCycles(benchmark::State& state) {
    const ScheduleTable table = coprimeTable();
    if (ScanForConflicts(table) != ScanForConflictsBySampling(table))
        state.SkipWithError("the two scans disagree");
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanForConflicts(table));
}
BENCHMARK(BM_ScanForConflicts_CoprimeCycles)->Unit(benchmark::kMicrosecond);

void BM_ScanForConflictsBySampling_Typical(benchmark::State& state) {
    const ScheduleTable table = typicalTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanForConflictsBySampling(table));
}
BENCHMARK(BM_ScanForConflictsBySampling_Typical)->Unit(benchmark::kMicrosecond);

/// The heaviest table the editor can hold: 20 entries cycling every minute (30 s on) all day on every day,
/// each half a minute after the one before, so that every pair overlaps somewhere.
ScheduleTable heaviestTable() {
    ScheduleTable table;
    for (int i = 0; i < ScheduleTable::kEntries; ++i)
        table[i] = entry(i % 4, 5760, 2, 4, 1 + i % 4);
    return table;
}

const QTimeZone kZone("Europe/Berlin");
const QDate kWeek(2026, 6, 10);
/// The week picture at its size in the schedule editor on a screen at scale 2.
const QSize kPictureSize(1000, 300);
constexpr qreal kPixelRatio = 2;

void paintInto(QImage& image, const WeekPlan& plan) {
    QPainter painter(&image);
    PaintWeekPicture(painter, QRectF(QPointF(0, 0), QSizeF(kPictureSize)), plan,
                     QDateTime(kWeek, QTime(15, 0), kZone));
}

QImage pictureImage() {
    QImage image(kPictureSize * kPixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(kPixelRatio);
    return image;
}

/// Everything from the table: each entry's on-phases of the week, the conflicts, the painting.
void BM_WeekPicture_Heaviest_FromScratch(benchmark::State& state) {
    const ScheduleTable table = heaviestTable();
    QImage image = pictureImage();
    for (auto _ : state) {
        WeekPlanner planner;
        paintInto(image, planner.plan(table, 0, kZone, kWeek));
    }
}
BENCHMARK(BM_WeekPicture_Heaviest_FromScratch)->Unit(benchmark::kMillisecond);

/// A slider moves: one entry changes between two redraws.
void BM_WeekPicture_Heaviest_SliderMove(benchmark::State& state) {
    ScheduleTable table = heaviestTable();
    QImage image = pictureImage();
    WeekPlanner planner;
    planner.plan(table, 0, kZone, kWeek);
    for (auto _ : state) {
        table[5].Start = table[5].Start == 1 ? 2 : 1;
        paintInto(image, planner.plan(table, 0, kZone, kWeek));
    }
}
BENCHMARK(BM_WeekPicture_Heaviest_SliderMove)->Unit(benchmark::kMillisecond);

/// Nothing changed: a repaint of the window.
void BM_WeekPicture_Heaviest_PaintOnly(benchmark::State& state) {
    const ScheduleTable table = heaviestTable();
    QImage image = pictureImage();
    WeekPlanner planner;
    const WeekPlan& plan = planner.plan(table, 0, kZone, kWeek);
    for (auto _ : state)
        paintInto(image, plan);
}
BENCHMARK(BM_WeekPicture_Heaviest_PaintOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

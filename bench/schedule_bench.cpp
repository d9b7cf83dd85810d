// The editor's conflict scan runs on the window's thread every 2.5 s under Auto Scan: it must stay well
// inside a frame.
#include "schedule/ConflictScan.h"

#include <benchmark/benchmark.h>

using namespace hdv;

namespace {

ScheduleEntry entry(std::int32_t start, std::int32_t end, std::int32_t tOn, std::int32_t repeat,
                    std::int32_t logo, std::int32_t mask = 127) {
    ScheduleEntry e;
    e.Start = start;
    e.End = end;
    e.TOn = tOn;
    e.Repeat = repeat;
    e.Logo = logo;
    e.setDayMask(mask);
    return e;
}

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

} // namespace

BENCHMARK_MAIN();

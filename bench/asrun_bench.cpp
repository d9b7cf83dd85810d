// What the as-run log costs the window's 25 ms tick while a logo download runs: the tick records what went
// out and came in and, twice a second, hands the lines to the log's writer. It must stay well under 1 ms.
#include "core/time/QtTime.h"
#include "link/AsRunLog.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace hdv;

namespace {

/// The worst tick of an HD download: a whole 720-pixel line goes out (announced, so it is summarised), a
/// short reply comes in, and the flush hands everything over.
void BM_AsRunTickUnderDownload(benchmark::State& state) {
    QTemporaryDir dir;
    QtClock clock;
    AsRunLog log(clock, dir.path(), 30, {});
    const QByteArray line(720 * 2, '\x5A');
    const QByteArray reply("Logo 1 Take On\r\n");
    const QString port = QStringLiteral("/dev/ttyUSB0");
    int number = 0;
    for (auto _ : state) {
        log.pixelLineAhead("    BGW", ++number, line);
        log.record(TrafficDirection::Sent, port, line);
        log.record(TrafficDirection::Received, port, reply);
        log.flush();
    }
    log.waitUntilWritten();
}
BENCHMARK(BM_AsRunTickUnderDownload)->Unit(benchmark::kMicrosecond);

/// A tick of plain traffic written out in full: a 64-byte command with bytes that need escaping.
void BM_AsRunTickOfRawBytes(benchmark::State& state) {
    QTemporaryDir dir;
    QtClock clock;
    AsRunLog log(clock, dir.path(), 30, {});
    QByteArray bytes;
    for (int i = 0; i < 64; ++i)
        bytes.append(char(i * 4));
    const QString port = QStringLiteral("rfc2217://rack:4001");
    for (auto _ : state) {
        log.record(TrafficDirection::Sent, port, bytes);
        log.record(TrafficDirection::Received, port, bytes);
        log.flush();
    }
    log.waitUntilWritten();
}
BENCHMARK(BM_AsRunTickOfRawBytes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// Logo transfers: the HD upload's conversion must not hold the window up, and the HD download must keep
// a 9600-baud line busy while the window stays responsive.
//
//   transfer_bench                 the conversion benchmarks
//   transfer_bench --line          a 256 x 128 download against the emulated device paced to the line (~70 s)
//   transfer_bench --memory        peak memory with a 512 x 512 logo converted for each HD slot, uploaded
//   back
#include "control/CommandBuilder.h"
#include "core/Operator.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/time/QtTime.h"
#include "emulator/DeviceEmulator.h"
#include "emulator/LogoGenerator.h"
#include "image/BitmapWriter.h"
#include "image/LogoDownload.h"
#include "image/LogoUpload.h"
#include "image/PixelConversion.h"
#include "link/DeviceEvents.h"
#include "link/PortManager.h"
#include "link/PortMap.h"
#include "link/QtSerialPortAdapter.h"
#include "link/ReplyDisplay.h"
#include "link/ReplyReceiver.h"
#include "link/Transmitter.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <vector>

using namespace hdv;

namespace {

/// Says yes to every question and saves where it is told.
class Agreeable final : public Operator {
public:
    bool askOkCancel(const QString&, const QString&) override { return true; }
    void message(const QString&, const QString&) override {}
    std::optional<QString> enterData(const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    // Every save dialog answers with saveAs, so an upload's completion writes its bitmap into the
    // benchmark's temporary folder.
    QString saveFileName(const QString&, const QString&, const QString&) override { return saveAs; }
    void beep() override {}
    void showSplash() override {}
    // Empty unless the benchmark sets it.
    QString saveAs;
};

/// The words an HD device returns for a width x height logo, as a full upload stream's samples.
std::vector<std::uint8_t> UploadSamples(int width, int height, std::size_t total) {
    // Every sample starts at 0x80; pairs of bytes are then filled per pixel, and with an odd total
    // the last byte stays 0x80.
    std::vector<std::uint8_t> s(total, 0x80);
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        const std::size_t pixel = i / 2;
        // Multiplication and % bind before +, so the first byte of each pair runs 20..219 and the
        // second 16..235.
        s[i] = std::uint8_t(20 + pixel * 7 % 200);
        s[i + 1] = std::uint8_t(16 + pixel * 13 % 220);
    }
    // The first four samples hold width-1 and height-1, low byte first: 512 gives 511 = 0x1FF,
    // stored as 0xFF, 0x01.
    s[0] = std::uint8_t((width - 1) & 0xFF);
    s[1] = std::uint8_t((width - 1) >> 8);
    s[2] = std::uint8_t((height - 1) & 0xFF);
    s[3] = std::uint8_t((height - 1) >> 8);
    return s;
}

// Gives width × height × 3 bytes with values 40..209, for example 256 × 128 × 3 = 98304 bytes.
std::vector<std::uint8_t> Picture(int width, int height) {
    std::vector<std::uint8_t> bgr(std::size_t(width) * height * 3);
    for (std::size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = std::uint8_t(40 + (i * 37 / 3) % 170);
    return bgr;
}

void ConvertFullUploadStream(benchmark::State& bench) {
    // Times the sample conversion alone, on a stream of the maximum length; rgb is reused, so
    // after the first pass no reallocation should be needed.
    const std::vector<std::uint8_t> samples = UploadSamples(512, 512, LogoUpload::kMaxSamples);
    std::vector<std::uint8_t> rgb;
    for (auto _ : bench) {
        LogoUpload::ConvertSamples(samples, 512, 512, {1, 2, 3}, rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(ConvertFullUploadStream)->Unit(benchmark::kMillisecond);

/// The whole completion as the window runs it: conversion, the padded bitmap and its file.
void UploadYuvToRgbAndSave(benchmark::State& bench) {
    // Builds the same module graph as the window, with a port that is never open and a command
    // sink that drops every request, so only the completion's own work is measured.
    QTemporaryDir dir;
    SharedState state;
    DeviceModel model;
    model.setHdFlag(true);
    MainForm form = DesignMainForm();
    ErrorFrame errors(form.error);
    Agreeable ask;
    ask.saveAs = dir.filePath(QStringLiteral("uploaded.bmp"));
    ImageState images;
    std::vector<std::int32_t> pixels;
    PixelConversion conversion(state, model, form.transfer, errors, images);
    // A port that never opens, reads nothing and fails every write.
    struct NoPort final : SerialPort {
        PortOpenResult open(int) override { return {}; }
        void close() override {}
        bool isOpen() const override { return false; }
        void setDtr(bool) override {}
        bool dtr() const override { return false; }
        void setRts(bool) override {}
        bool rts() const override { return false; }
        bool write(const QByteArray&) override { return false; }
        qint64 bytesToWrite() const override { return 0; }
        qint64 bytesAvailable() const override { return 0; }
        QByteArray readAll() override { return {}; }
        void purge() override {}
    } port;
    // Accepts and drops every request, and always says a command can be sent.
    struct NoCommands final : CommandRequests {
        void request(Operation, QByteArray) override {}
        bool canSend() const override { return true; }
    } commands;
    QtTimerService timers;
    QtClock clock;
    MemorySettingsStore store;
    Settings settings(store);
    // PortManager keeps this timer by reference; it is declared earlier, so it outlives the
    // manager.
    auto comInit = timers.createTimer(QStringLiteral("tmrComInit"), 100);
    LinkSession session{form.link, state};
    PortManager ports(state, session, form.menus, form.link, port, errors, settings, *comInit, commands);
    ReplyReceiver receiver(model, session, form.link, form.menus, form.transfer, port, ports, commands,
                           errors, {});
    DeviceEvents events;
    LogoDownload download(
        state, model, session,
        LogoDownload::FormParts{form.link, form.transfer, form.window, form.strip, form.panel}, errors,
        events, ask, images, pixels, conversion, port, {}, clock);
    LogoUpload upload(
        state, model, session,
        LogoUpload::FormParts{form.link.lblUpLoadStatus, form.transfer.ProgressBar1, form.panel.NEGATE},
        errors, ask, images, commands, receiver, download, port, clock);

    // The count is 7 short of the maximum, so with the 7-byte "BGLOGO:" prefix the stream is
    // exactly kMaxSamples bytes long.
    const std::vector<std::uint8_t> samples = UploadSamples(512, 512, LogoUpload::kMaxSamples - 7);
    const QByteArray stream =
        "BGLOGO:" + QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size()));
    for (auto _ : bench) {
        // The upload is reset and its stream fed again in two chunks, outside the timed part, so
        // that each pass converts a complete stream.
        bench.PauseTiming();
        upload.prepareHdUpload();
        session.beginUpload(LinkSession::Upload::Hd);
        session.countHdUploadBytes(128);
        upload.CollectHdChunk(stream.left(128));
        session.countHdUploadBytes(1000 - 128);
        upload.CollectHdChunk(stream.mid(128));
        bench.ResumeTiming();
        // Only the conversion, the padded bitmap and its file are timed.
        upload.Upload_YUV_2_RGB();
    }
    // Checks the status left by the last pass; anything other than "Done" marks the benchmark
    // failed, with the window's error text as the reason.
    if (form.link.lblUpLoadStatus.caption != QStringLiteral("Done"))
        bench.SkipWithError(form.error.lblErrMsg.caption.toStdString().c_str());
}
BENCHMARK(UploadYuvToRgbAndSave)->Unit(benchmark::kMillisecond);

// ru_maxrss is the process's peak resident size since it began, in kilobytes on Linux; it never
// decreases.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

using SteadyClock = std::chrono::steady_clock;

qint64 MillisecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

/// The emulated device on a thread of its own, as a real device reads on its own: its paced reading must
/// not wait for the program's event loop, nor the program's for it.
class DeviceThread final : public QThread {
public:
    // The origin is shared with MeasureLine, so the device's end-of-image time and the download's
    // start mark are on one timeline.
    explicit DeviceThread(SteadyClock::time_point origin) : m_origin(origin) {}
    /// The pseudo-terminal's path, or empty when none could be opened.
    QString start() {
        std::future<QString> path = m_ready.get_future();
        QThread::start();
        return path.get();
    }
    // Atomic because the device thread adds to it while the main thread reads it.
    std::atomic<qint64> received{0};
    // Stays -1 until the end-of-image command has been received.
    std::atomic<qint64> imageEndedAtMs{-1};

protected:
    // The emulator is created inside run(), so it belongs to this thread and its signals are
    // handled by the event loop that exec() runs until quit().
    void run() override {
        emu::DeviceEmulator device;
        emu::LogoGenerator generator(5);
        if (!device.open()) {
            m_ready.set_value(QString());
            return;
        }
        device.setResponder(&generator);
        device.setReadPacing(emu::DeviceEmulator::kLineBytesPerSecond);
        const QByteArray end = LogoDownload::EndOfImageCommand();
        QByteArray tail;
        // Keeps the last end.size() bytes across chunks, so an end command split over two chunks
        // is still recognised; only the first match is timed.
        QObject::connect(&device, &emu::DeviceEmulator::bytesReceived, [&](const QByteArray& chunk) {
            received += chunk.size();
            tail = (tail + chunk).right(end.size());
            if (tail == end && imageEndedAtMs < 0)
                imageEndedAtMs = MillisecondsSince(m_origin);
        });
        // Published only after the listener is connected, so no byte the program writes can arrive
        // uncounted.
        m_ready.set_value(device.slavePath());
        exec();
    }

private:
    SteadyClock::time_point m_origin;
    std::promise<QString> m_ready;
};

/// The download's modules with the real serial stack and Qt's own timers and event loop.
struct LineRig {
    PortMap map;
    QtSerialPortAdapter port{map};
    QtClock clock;
    QtTimerService timers;
    MemorySettingsStore store;
    Settings settings{store};
    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    ErrorFrame errors{form.error};
    Agreeable ask;
    LinkSession session{form.link, state};
    Transmitter transmitter{state, session, form.link, form.window, port, errors, [] {}};
    SteadyClock::time_point started;
    // The download's start mark is taken when "    BGW" goes out, before the transmitter sends it.
    std::function<void(const QByteArray&)> sendCom = [this](const QByteArray& text) {
        if (text == "    BGW")
            started = SteadyClock::now();
        transmitter.SendCom(text);
    };
    CommandBuilder commands{state,    model,  session, form.panel, form.link.lblUpLoadStatus,
                            settings, errors, sendCom, {}};
    // The 25 ms tick drives the download and the reply handling, as in the window.
    std::unique_ptr<Timer> tick = timers.createTimer(QStringLiteral("tmr_Delay"), 25);
    std::unique_ptr<Timer> comInit = timers.createTimer(QStringLiteral("tmrComInit"), 100);
    PortManager ports{state, session, form.menus, form.link, port, errors, settings, *comInit, commands};
    DeviceEvents events;
    ReplyDisplay display{events, errors, form.link, session, [this] { return state.SelectedLogo; }};
    ReplyReceiver receiver{model,
                           session,
                           form.link,
                           form.menus,
                           form.transfer,
                           port,
                           ports,
                           commands,
                           errors,
                           ReplyConsumers{[this](const QByteArray& line) { events.ParseReply(line); }, {}, {}, {}}};
    ImageState images;
    std::vector<std::int32_t> pixels;
    PixelConversion conversion{state, model, form.transfer, errors, images};
    LogoDownload download{
        state,   model,
        session, LogoDownload::FormParts{form.link, form.transfer, form.window, form.strip, form.panel},
        errors,  events,
        ask,     images,
        pixels,  conversion,
        port,    sendCom,
        clock,   DownloadHooks{[this] { ports.replyReceived(); }, {}, {}, {}, {}}};

    // Attaches the pseudo-terminal under the attach port's number and opens it; fails only when
    // the port will not open. It then raises DTR, marks the link ready, selects HD and starts the
    // tick.
    bool open(const QString& devicePath) {
        map.attach(PortMap::kAttachPort, devicePath);
        if (!port.open(PortMap::kAttachPort).ok())
            return false;
        port.setDtr(true);
        session.setReady(true);
        model.setHdFlag(true);
        // Each tick runs the download's wait, the reply timeout, the link supervision and then the
        // download's next step, in that order.
        tick->setHandler([this] {
            download.waitTick();
            receiver.replyTick();
            ports.supervisionTick();
            download.advance();
        });
        tick->setEnabled(true);
        // Replies are read as soon as the port signals data, not only on ticks.
        QObject::connect(&port, &SerialPort::readyRead, [this] { receiver.portReadyRead(); });
        return true;
    }
};

/// How fast the paced device reads when it is never kept waiting: bytes that mean nothing to it, written
/// all at once.
double DeviceReadingSpeed(LineRig& rig, DeviceThread& device) {
    constexpr qint64 kBytes = 16384;
    const qint64 before = device.received;
    const SteadyClock::time_point start = SteadyClock::now();
    rig.port.write(QByteArray(kBytes, '\0'));
    test::runEventsUntil([&] { return device.received - before >= kBytes; }, 60000);
    const double speed = double(kBytes) * 1000.0 / double(MillisecondsSince(start));
    // A long silence of the device for the link supervision: it starts afresh.
    rig.ports.replyReceived();
    rig.session.takePortReset();
    return speed;
}

// Measures one 256 × 128 HD download. It checks the device's reading speed before and after, and
// runs a 5 ms probe timer throughout. It then reports line utilisation, responsiveness and peak
// memory.
int MeasureLine() {
    QTemporaryDir dir;
    const SteadyClock::time_point origin = SteadyClock::now();
    DeviceThread device(origin);
    const QString devicePath = device.start();
    LineRig rig;
    // The device thread is stopped before returning, so the QThread is not destroyed while it
    // runs.
    if (devicePath.isEmpty() || !rig.open(devicePath)) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        device.quit();
        device.wait();
        return 1;
    }
    constexpr int kWidth = 256;
    constexpr int kHeight = 128;
    const QString path = dir.filePath(QStringLiteral("logo.bmp"));
    QString error;
    if (!SaveWholeFile(path, TrueColourBitmap(kWidth, kHeight, Picture(kWidth, kHeight)), error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The saved bitmap becomes logo 1 and logo 1 is selected, so the download sends this picture.
    rig.images.LogoName[1] = path;
    rig.form.strip.optLOGO[1].value = true;

    const double speedBefore = DeviceReadingSpeed(rig, device);

    // The window's responsiveness: how late a 5 ms timer fires while the download runs.
    QElapsedTimer sinceProbe;
    qint64 worstGap = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    // restart() gives the time since the probe last fired, so a blocked event loop shows as a gap
    // well above 5 ms.
    QObject::connect(&probe, &QTimer::timeout, [&] { worstGap = std::max(worstGap, sinceProbe.restart()); });
    sinceProbe.start();
    probe.start(5);
    bool stored = false;
    QObject::connect(&rig.events, &DeviceEvents::imageStored, [&] { stored = true; });
    rig.download.PicToQX();
    // The handler returns once the first lines are on their way; the rest follows on the ticks.
    const qint64 returnedMs = MillisecondsSince(rig.started);
    // Runs the event loop for up to 10 minutes while the download works through its ticks.
    test::runEventsUntil([&] { return !rig.download.busy(); }, 600000);
    probe.stop();
    // Converts the download's start mark to milliseconds since the device thread's origin, the
    // timeline of imageEndedAtMs.
    const qint64 startedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(rig.started - origin).count();
    const SteadyClock::time_point settle = SteadyClock::now();
    test::runEventsUntil([&] { return device.imageEndedAtMs >= 0; }, 60000);
    // The time from the download's start mark until the device had received the end-of-image
    // command.
    const qint64 doneMs = device.imageEndedAtMs - startedMs;
    // The device's confirmation must have been handled first: a completed reply purges the port's queues.
    test::runEventsUntil([&] { return stored; },
                         int(60000 - std::min<qint64>(60000, MillisecondsSince(settle))));
    // A second speed measurement after the download; the report uses the mean of the two.
    const double speedAfter = DeviceReadingSpeed(rig, device);
    device.quit();
    device.wait();

    // 7 header bytes, 2 bytes per pixel and the end command: 7 + 65536 + the end command's length
    // for 256 × 128.
    const double bytes = 7.0 + 2.0 * kWidth * kHeight + double(LogoDownload::EndOfImageCommand().size());
    const double lineSeconds = bytes / emu::DeviceEmulator::kLineBytesPerSecond;
    const double deviceSpeed = (speedBefore + speedAfter) / 2.0;
    std::printf("HD download %dx%d: %.0f bytes, %.2f s on a 960 B/s line\n", kWidth, kHeight, bytes,
                lineSeconds);
    std::printf("  device had the whole image after %.2f s (the handler returned after %.2f s)\n",
                double(doneMs) / 1000.0, double(returnedMs) / 1000.0);
    std::printf("  the paced device reads %.1f and %.1f bytes per second when never kept waiting\n",
                speedBefore, speedAfter);
    // The first figure is the line's ideal time over the real one; the second is the time the
    // device needs at its measured speed over the real one.
    std::printf(
        "  line utilisation against 960 B/s: %.2f %%; against the device's own reading speed: %.2f %% "
        "(limit: at least 99 %%)\n",
        100.0 * lineSeconds * 1000.0 / double(doneMs), 100.0 * bytes / deviceSpeed * 1000.0 / double(doneMs));
    std::printf("  longest gap between 5 ms probe ticks during the download: %lld ms (limit: 50 ms)\n",
                static_cast<long long>(worstGap));
    std::printf("  errors shown: \"%s\"\n", qPrintable(rig.form.error.lblErrMsg.caption));
    std::printf("  peak resident memory: %ld KB\n", PeakKilobytes());
    // Fails only when no end-of-image time after the download's start was seen.
    return doneMs > 0 ? 0 : 1;
}

// Measures the peak memory growth while a 512 × 512 picture is converted into each of slots 1 to 4
// through the shared pixel buffer, followed by one full upload conversion and its saved bitmap.
int MeasureMemory() {
    QTemporaryDir dir;
    // Because the peak never falls, the before and after figures bound what this work added.
    const long before = PeakKilobytes();
    SharedState state;
    DeviceModel model;
    model.setHdFlag(true);
    MainForm form = DesignMainForm();
    ErrorFrame errors(form.error);
    ImageState images;
    std::vector<std::int32_t> pixels;
    PixelConversion conversion(state, model, form.transfer, errors, images);
    QString error;
    for (int slot = 1; slot <= 4; ++slot) {
        const QString path = dir.filePath(QStringLiteral("slot%1.bmp").arg(slot));
        SaveWholeFile(path, TrueColourBitmap(512, 512, Picture(512, 512)), error);
        images.LogoName[std::size_t(slot)] = path;
        conversion.FetchLogo(slot, pixels);
    }
    std::vector<std::uint8_t> rgb;
    const std::vector<std::uint8_t> samples = UploadSamples(512, 512, LogoUpload::kMaxSamples);
    LogoUpload::ConvertSamples(samples, 512, 512, {0, 0, 0}, rgb);
    SaveWholeFile(dir.filePath(QStringLiteral("uploaded.bmp")), TrueColourBitmap(512, 512, rgb), error);
    std::printf(
        "peak resident memory: %ld KB before, %ld KB after four 512x512 conversions and a full upload\n",
        before, PeakKilobytes());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The first of --line or --memory among the arguments picks that measurement; without either,
    // Google Benchmark runs with its own flags.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--line") == 0)
            return MeasureLine();
        if (std::strcmp(argv[i], "--memory") == 0)
            return MeasureMemory();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

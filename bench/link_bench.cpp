// The 25 ms tick runs forty times a second for as long as the program runs: it must cost almost nothing.
#include "app/program/Vistrel.h"
#include "control/PanelMirror.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/time/QtTime.h"
#include "core/time/VirtualTime.h"
#include "link/DeviceEvents.h"
#include "link/ReplyDisplay.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace hdv;

namespace {

// Accepts every write and only counts its bytes, and never has anything to read, so the tick runs
// without any device I/O.
class QuietPort final : public SerialPort {
public:
    PortOpenResult open(int) override {
        m_open = true;
        return {};
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    void setDtr(bool on) override { m_dtr = on; }
    bool dtr() const override { return m_dtr; }
    void setRts(bool) override {}
    bool rts() const override { return true; }
    bool write(const QByteArray& bytes) override {
        m_written += bytes.size();
        return true;
    }
    qint64 bytesToWrite() const override { return 0; }
    qint64 bytesAvailable() const override { return 0; }
    QByteArray readAll() override { return {}; }
    void purge() override {}

private:
    bool m_open = false;
    bool m_dtr = false;
    qint64 m_written = 0;
};

// Answers every question without a window: OK to each confirmation, no data, empty file names, and
// success for documents and programs; it fills both the Operator and the Shell slots.
class SilentOperator final : public Operator, public Shell {
public:
    bool askOkCancel(const QString&, const QString&) override { return true; }
    void message(const QString&, const QString&) override {}
    std::optional<QString> enterData(const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void beep() override {}
    void showSplash() override {}
    bool openDocument(const QString&) override { return true; }
    bool startProgram(const QString&, const QStringList&) override { return true; }
};

void IdleTick(benchmark::State& state) {
    VirtualTime time;
    MemorySettingsStore store;
    // Gives Form_Load a port number to open at start.
    store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
    QuietPort port;
    SilentOperator ask;
    StartOptions options;
    options.otherInstanceRunning = true;
    // The same VirtualTime fills all three time slots, so advancing it moves every one of them
    // together.
    Vistrel program(ProgramServices{time, time, time, store, port, ask, ask}, options);
    program.Form_Load();
    time.advance(3000); // link ready, poll running
    // Each iteration advances exactly one tick, so the time per iteration is the cost of one tick
    // with the poll running, and items per second is ticks per second.
    for (auto _ : state)
        time.advanceTicks(1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(IdleTick);

void ParseSettingsReply(benchmark::State& state) {
    SharedState shared;
    DeviceModel model;
    model.setModelNumber(5);
    MainForm form = DesignMainForm();
    ErrorFrame errors(form.error);
    DeviceEvents events;
    LinkSession session{form.link, shared};
    // The display reads shared.SelectedLogo through this lambda and the mirror writes it through
    // its callback, so both work on the same state.
    ReplyDisplay display(events, errors, form.link, session, [&shared] { return shared.SelectedLogo; });
    QtClock clock;
    ConfirmedState device(events, session, clock);
    PanelMirror mirror(device, shared, model, form.panel, form.strip,
                       [&shared](int slot) { shared.SelectedLogo = slot; });
    // The same reply every pass: the cost measured is parsing one settings line plus whatever its
    // listeners do with it.
    const QByteArray line("\nLogo3,255,100,50,128,128,1,19,");
    for (auto _ : state)
        events.ParseReply(line);
}
BENCHMARK(ParseSettingsReply);

} // namespace

// A QCoreApplication exists before any benchmark runs, since the benchmarks build Qt objects that
// expect one.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

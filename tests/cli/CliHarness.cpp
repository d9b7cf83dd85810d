/*
 * Harness for the command-line tool. CliBench pairs an emulated generator on a pseudo-terminal
 * with a scratch folder that holds the settings file, bitmaps and outputs. It runs the tool either
 * inside this process (run) or as the built executable (runProcess), keeping the emulator
 * answering meanwhile. RunInWindow performs the same operation through a scripted window and
 * returns the bytes it wrote and the settings it changed. ToolAgainstDevice::expectSameAsWindow
 * then requires the tool to send identical bytes and make identical setting changes, with
 * ChangedValues reducing before/after maps to the keys added or altered.
 */
#include "cli/CliHarness.h"

#include "app/cli/CliOptions.h"

#include "app/cli/Tool.h"
#include "core/settings/QSettingsStore.h"
#include "image/BitmapWriter.h"
#include "image/LogoDownload.h"
#include "support/EventLoopWait.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <vector>

namespace hdv::test {
namespace {
/// How long the device must have read nothing before the line counts as settled.
constexpr int kQuietLineMs = 50;
} // namespace

// Keeps keys that are new in after or whose value differs; keys missing from after are not
// reported. For example, before {A:1, B:2} and after {A:1, B:3, C:4} give {B:3, C:4}.
StoredValues ChangedValues(const StoredValues& before, const StoredValues& after) {
    StoredValues changed;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    return changed;
}

// qputenv changes the environment of the whole process, so when several benches exist the one
// built last decides where the as-run log goes.
CliBench::CliBench(int deviceModel) : generator(deviceModel) {
    device.setResponder(&generator);
    // The tool's as-run log goes into the scratch folder, not the user's data folder.
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
}

// Fails with a reason the fixtures pass to GTEST_SKIP: either the temporary folder is invalid or
// the pseudo-terminal cannot be opened.
bool CliBench::open(QString& reason) {
    if (!m_dir.isValid()) {
        reason = QStringLiteral("no scratch folder");
        return false;
    }
    if (!device.open()) {
        reason = QStringLiteral("no pseudo-terminal: ") + device.errorString();
        return false;
    }
    return true;
}

// Writes a width×height bitmap of one colour, three bytes per pixel in blue, green, red order, so
// 2×1 gives 6 bytes. If the file cannot be opened, nothing is written and the path is still
// returned.
QString CliBench::bitmap(const QString& name, int width, int height, std::uint8_t blue, std::uint8_t green,
                         std::uint8_t red) const {
    std::vector<std::uint8_t> rows;
    for (int i = 0; i < width * height; ++i)
        rows.insert(rows.end(), {blue, green, red});
    const QString path = scratch(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(TrueColourBitmap(width, height, rows));
    return path;
}

// Writes one key under the HDVistrel/FormInit address of the bench's settings file.
void CliBench::store(const QString& key, const QString& value) {
    QSettingsStore(settingsFile())
        .write({QStringLiteral("HDVistrel"), QStringLiteral("FormInit"), key}, value);
}

// Reads the FormInit group straight from the INI file. A value QSettings hands back as a list,
// such as one containing commas, is joined again with commas so both sides of a comparison see one
// string.
StoredValues CliBench::stored() const {
    QSettings file(settingsFile(), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("FormInit"));
    StoredValues values;
    for (const QString& key : file.allKeys()) {
        const QVariant value = file.value(key);
        values.insert(key, value.typeId() == QMetaType::QStringList
                               ? value.toStringList().join(QLatin1Char(','))
                               : value.toString());
    }
    return values;
}

// One start and stop of the window with virtual time, a fake port and a scripted operator, so the
// settings file holds what a window start leaves before the tool reads it.
void CliBench::startWindowOnce() {
    VirtualTime time;
    QSettingsStore file(settingsFile());
    FakeSerialPort port;
    ScriptedOperator ask;
    StartOptions options;
    options.otherInstanceRunning = true;
    // As the window always has one: its start-up then writes the log's settings too.
    options.asRunFolder = scratch(QStringLiteral("window-as-run"));
    Vistrel window(ProgramServices{time, time, time, file, port, ask, ask}, options);
    window.Form_Load();
    window.Form_Unload();
}

// --settings always comes first. --port with this bench's pseudo-terminal is added only when
// withPort is true, and the caller's arguments follow.
QStringList CliBench::withOptions(const QStringList& arguments, bool withPort) const {
    QStringList all{QStringLiteral("--settings"), settingsFile()};
    if (withPort)
        all << QStringLiteral("--port") << devicePath();
    return all + arguments;
}

bool CliBench::settle(const std::function<bool()>& condition, int milliseconds) {
    return runEventsUntil(condition, milliseconds);
}

// Runs the tool in this process, with its console writing into buffers and not marked as a
// terminal.
ToolRun CliBench::run(const QStringList& arguments, bool withPort) {
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ToolRun result;
    result.code = cli::Run(QStringList{QStringLiteral("hdvistrel-cli")} + withOptions(arguments, withPort),
                           cli::Console{out, err, false});
    result.out = QString::fromUtf8(out.data());
    result.err = QString::fromUtf8(err.data());
    // What the tool wrote last may still wait in the terminal for the device to read it: the line counts as
    // settled once the device has read nothing new for a while.
    qsizetype seen = -1;
    // seen starts at -1, so the first check always arms the timer. Each growth re-arms it for
    // kQuietLineMs, and the 1000 ms cap ends the wait on a line that never goes quiet.
    QDeadlineTimer quiet;
    settle(
        [&] {
            if (device.received().size() != seen) {
                seen = device.received().size();
                quiet.setRemainingTime(kQuietLineMs);
            }
            return quiet.hasExpired();
        },
        1000);
    return result;
}

// Starts the executable at HDV_CLI_PATH and runs this process's events until it exits or timeoutMs
// passes. On a timeout it is killed and the result carries only "timed out" in err.
ToolRun CliBench::runProcess(const QStringList& arguments, bool withPort, int timeoutMs) {
    QProcess process;
    process.start(QStringLiteral(HDV_CLI_PATH), withOptions(arguments, withPort));
    // The emulated device lives in this process: it must keep answering while the tool runs.
    runEventsUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    ToolRun result;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("timed out");
        return result;
    }
    // A crash rather than a normal exit reports -1, which can never match an expected code.
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err += QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Starts a ProgramFixture window with the given stored values and port 16 both present and chosen.
// It ticks up to 200 times until the link is ready, then captures only what the operation causes:
// written bytes are cleared first and settings are compared against a snapshot taken after
// start-up.
WindowRun RunInWindow(const StoredValues& initial, const std::function<void(ProgramFixture&)>& operation) {
    ProgramFixture window;
    for (auto it = initial.constBegin(); it != initial.constEnd(); ++it)
        window.store.set(it.key(), it.value());
    window.port.present = {16};
    window.options.portOverride = 16;
    window.options.otherInstanceRunning = true;
    window.start();
    for (int tick = 0; tick < 200 && !window.link().ready(); ++tick)
        window.ticks(1);
    auto snapshot = [&window] {
        StoredValues values;
        const QMap<QString, QString> all = window.store.all();
        for (auto it = all.constBegin(); it != all.constEnd(); ++it)
            values.insert(it.key().section(QLatin1Char('\\'), -1), it.value());
        return values;
    };
    const StoredValues before = snapshot();
    window.port.clearWritten();
    operation(window);
    // A download or an erase runs on after its handler has returned.
    while (window.vistrel().download().busy())
        window.pump.pump();
    return {window.port.written(), ChangedValues(before, snapshot())};
}

// Seeds the case's initial values into the settings file and starts the window once, so the tool
// and RunInWindow both begin from those values.
void ToolAgainstDevice::SetUp() {
    QString reason;
    if (!bench.open(reason))
        GTEST_SKIP() << reason.toStdString();
    for (auto it = initial.constBegin(); it != initial.constEnd(); ++it)
        bench.store(it.key(), it.value());
    bench.startWindowOnce();
}

// Runs the case's command through the tool, then its window operation in a fresh window, and
// requires the same bytes on the line and the same changed settings.
void ToolAgainstDevice::expectSameAsWindow(const Case& c) {
    SCOPED_TRACE(c.command.join(' ').toStdString());
    const StoredValues before = bench.stored();
    bench.device.clearReceived();
    // The bytes of the command itself: an air command's confirmation would add the settings request.
    const QStringList command = cli::AirCommandConfirms(c.command.first())
                                    ? QStringList{QStringLiteral("--no-confirm")} + c.command
                                    : c.command;
    const ToolRun run = bench.run(command);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    const WindowRun window = RunInWindow(initial, c.window);
    // An empty window capture would let the byte comparison pass for a command that sends nothing.
    ASSERT_FALSE(window.sent.isEmpty());
    EXPECT_EQ(bench.device.received(), window.sent);
    EXPECT_EQ(ChangedValues(before, bench.stored()), window.changed);
}

} // namespace hdv::test

#include "app/cli/Session.h"

#include "image/VerifiedDownload.h"

#include "app/cli/ScheduleFileCommands.h"
#include "app/cli/SlotsCommand.h"
#include "app/cli/TimeCommands.h"
#include "app/cli/TimelineCommand.h"

#include "app/program/DataFiles.h"
#include "app/program/TransferProgress.h"
#include "control/AirActions.h"
#include "control/ControlPanel.h"
#include "image/LogoDownload.h"
#include "image/PixelConversion.h"
#include "image/VerifiedDownload.h"
#include "link/DeviceEvents.h"
#include "link/LinkSession.h"
#include "link/PortAccess.h"
#include "schedule/ClockWindow.h"
#include "schedule/GpiSetup.h"
#include "schedule/TakeScheduler.h"

#include <QStandardPaths>
#include <optional>

namespace hdv::cli {
namespace {

/// Time the port gets to take the last bytes before the run ends.
constexpr std::int64_t kDrainMs = 5000;
/// The link is ready a fixed 2.1 s after the port opened; well beyond that, something holds it back.
constexpr std::int64_t kLinkWaitMs = 10000;

} // namespace

Session::Session(const Invocation& run, Console console, QSettingsStore& stored, EventPump& pump)
    : m_run(run), m_console(console), m_stored(stored), m_store(m_stored), m_adapter(m_ports),
      m_port(offline() ? static_cast<SerialPort&>(m_noPort) : static_cast<SerialPort&>(m_adapter)),
      m_pump(pump) {
    if (m_run.model)
        m_store.giveForRun(QStringLiteral("QX_Model"), QString::number(*m_run.model));
    // What a device reports about itself (its slot, its model) belongs to that device alone: on a fleet each
    // port keeps its own for the run, and none of them overwrites what the window remembers.
    if (!m_run.fleet.isEmpty())
        m_store.keepInRun({QStringLiteral("LogoSelect"), QStringLiteral("QX_Model")});
    if (offline()) {
        // An offline check must leave no trace: not the slot's bitmap, not the recent files.
        m_store.keepWritesInRun();
        m_start.portOverride = 0;
    } else if (m_run.portNumber) {
        m_start.portOverride = *m_run.portNumber;
    } else if (!m_run.portDevice.isEmpty()) {
        m_start.portOverride = m_ports.attachDevice(m_run.portDevice);
    }
    if (!offline()) {
        // Every byte on the line goes to the as-run log, as from the window. Each core names its own port,
        // so on a fleet every line says which generator it went to or came from.
        m_start.asRunFolder =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/as-run");
        m_start.portName = [this](int portNumber) { return m_ports.deviceFor(portNumber); };
        m_start.asRunFailure = [this](const QString& message) { say(message); };
    }
    m_start.source = ActionSource::Tool;
    m_start.slotInventoryFile = SlotInventoryFile(m_run.settingsFile);
    // The port the window's "Other Port…" remembered is the stored port for the tool too.
    m_start.attachPort = [this](const QString& text, QString& error) {
        return m_ports.attachTyped(text, error);
    };
    m_ask.onMessage = [this](const QString& title, const QString& text) {
        say(title + QStringLiteral(": ") + text);
    };
    m_stored.setProblemReport([this](const QString& message, const QString& title) {
        say(title + QStringLiteral(": ") + message);
    });
}

Session::~Session() = default;

bool Session::offline() const {
    return m_run.command == QLatin1String("convert") || m_run.command == QLatin1String("preview") ||
           IsOfflineTimeCommand(m_run.command) || IsTimelineCommand(m_run.command) ||
           IsScheduleFileCommand(m_run.command) || IsSlotsCommand(m_run.command);
}

void Session::say(const QString& text) {
    if (m_progressLineOpen) {
        m_console.err.write("\n");
        m_progressLineOpen = false;
    }
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    m_console.err.write((QStringLiteral("hdvistrel-cli: ") + line + QLatin1Char('\n')).toUtf8());
}

void Session::print(const QString& text) {
    m_console.out.write(text.toUtf8());
}

Vistrel::WindowHooks Session::windowHooks() {
    Vistrel::WindowHooks hooks;
    hooks.showClock = [this](ClockWindow& window) {
        if (m_run.clear) {
            window.btn_Clear_Click();
            return;
        }
        if (m_run.offset) {
            window.form().HS_Clock_adjust.value = *m_run.offset;
            window.HS_Clock_adjust_Change();
        }
        window.btn_OK_Click();
    };
    hooks.showGpi = [this](GpiWindow& window) {
        window.optSelectLogo_Click(arg(0).toInt() - 1);
        window.opt_GPI_Click(arg(1).toInt() - 1);
        window.Cmd_OK_Click();
    };
    return hooks;
}

int Session::exec() {
    // A running program that holds the port carries the command; its core is not started here at all.
    if (const std::optional<int> routed = routeThroughInstance())
        return *routed;
    m_program = std::make_unique<Vistrel>(
        ProgramServices{m_clock, m_timers, m_pump, m_store, m_port, m_ask, m_ask}, m_start);
    m_program->setWindowHooks(windowHooks());
    QObject::connect(m_program.get(), &Vistrel::changed, m_program.get(), [this] { onChanged(); });
    DeviceEvents& events = m_program->deviceEvents();
    QObject::connect(&events, &DeviceEvents::received, m_program.get(),
                     [this](const DeviceEvent& event) { m_events.append(event); });
    QObject::connect(&events, &DeviceEvents::lineReceived, m_program.get(), [this] { ++m_linesReceived; });
    // What the tool sends is the tool's action, and the device gets the run's time-out to confirm it.
    AirActions& actions = m_program->airActions();
    actions.setDefaultSource(ActionSource::Tool);
    actions.setConfirmWithin(std::chrono::milliseconds(m_run.timeoutMs));
    QObject::connect(&actions, &AirActions::actionAsked, m_program.get(),
                     [this](const QString& title) { m_askedChanges << title; });
    QObject::connect(&actions, &AirActions::actionEnded, m_program.get(),
                     [this](const QString& title, const ChangeOutcome& outcome) {
                         m_endedChanges.append({title, outcome});
                     });
    m_program->download().setEraseWaitTicks(int((m_run.timeoutMs + 24) / 25));
    // The tool verifies only when asked to, whatever the window's stored choice.
    m_program->verifiedDownload().overrideChoice(m_run.verify);
    m_program->verifiedDownload().setConfirmWaitMs(m_run.timeoutMs);

    m_program->Form_Load();
    // One command, then the run ends: the PC-side schedule stays with the window, whose own timer runs it.
    m_program->scheduler().setTimerRunning(false);
    if (m_run.format)
        m_program->conversion().optRGB_Click(*m_run.format == PixelFormat::Rgb ? 0 : 1);
    if (m_run.negate) {
        program().form().panel.NEGATE.value = 1;
        program().handle([this] { program().panel().NEGATE_Click(); });
    }

    int code = kNoSuchOperation;
    if (const std::optional<QString> missing = missingOperation())
        say(*missing);
    else if (!offline())
        code = online();
    else if (IsTimelineCommand(m_run.command))
        code = scheduleTimeline();
    else if (IsScheduleFileCommand(m_run.command))
        code = scheduleFile();
    else if (IsSlotsCommand(m_run.command))
        code = slots();
    else
        code = m_run.command == QLatin1String("convert")   ? convert()
               : m_run.command == QLatin1String("preview") ? preview()
                                                           : timeCommand();
    m_program->Form_Unload();
    observeErrorFrame();
    endProgress();
    return code;
}

int Session::online() {
    const SharedState& s = program().state();
    if (s.ComPortNumber == 0) {
        say(QStringLiteral("No port: give --port N or a device path, or choose the port in the window."));
        return kPortFailed;
    }
    // A number with no device behind it is named as such, so that the reader is not left with "()".
    const QString path = m_ports.deviceFor(s.ComPortNumber);
    const QString device = path.isEmpty() ? QStringLiteral("maps to no device") : path;
    if (!m_port.isOpen()) {
        say(QStringLiteral("Port %1 (%2) could not be opened.").arg(s.ComPortNumber).arg(device));
        if (!path.isEmpty() && AccessDeniedTo(path))
            say(PortAccessHint(path));
        return kPortFailed;
    }
    switch (waitFor([this] { return program().link().ready(); }, kLinkWaitMs)) {
    case Waited::Done:
        break;
    case Waited::PortFailed:
        say(QStringLiteral("Port %1 (%2) failed while the link started%3.")
                .arg(s.ComPortNumber)
                .arg(device,
                     m_port.failure().isEmpty() ? QString() : QStringLiteral(": ") + m_port.failure()));
        return kPortFailed;
    case Waited::TimedOut:
        say(QStringLiteral("The link on port %1 (%2) did not become ready.")
                .arg(s.ComPortNumber)
                .arg(device));
        return kPortFailed;
    }
    const int code = dispatch();
    if (m_port.isOpen() && m_port.bytesToWrite() > 0) {
        const int drained = drain();
        return code == kDone ? drained : code;
    }
    return code;
}

void Session::onChanged() {
    observeErrorFrame();
    if (m_reportProgress)
        showProgress();
}

void Session::observeErrorFrame() {
    if (!m_program)
        return;
    const ErrorFrameForm& frame = m_program->form().error;
    const bool shown = frame.frameError.visible;
    const QString& text = frame.lblErrMsg.caption;
    if (shown) {
        // While the frame stays up, further messages are appended to what it shows.
        const QString fresh =
            m_frameShown && text.startsWith(m_frameText) ? text.mid(m_frameText.size()) : text;
        // Messages shown together carry the frame's last title; they are printed together too.
        const QStringList lines = fresh.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (const QString& line : lines)
            m_messages.append({frame.frameError.caption, line});
        if (!lines.isEmpty())
            say(frame.frameError.caption.trimmed() + QStringLiteral(": ") + lines.join(QLatin1Char(' ')));
    }
    m_frameShown = shown;
    m_frameText = shown ? text : QString();
}

void Session::showProgress() {
    const std::optional<TransferProgress> progress = ProgressOf(program().form());
    if (!progress)
        return;
    printProgress(progress->line());
}

void Session::printProgress(const QString& line) {
    if (line == m_lastProgress)
        return;
    m_lastProgress = line;
    if (m_console.progress) {
        m_console.progress(line);
    } else if (m_console.errIsTerminal) {
        m_console.err.write(("\r\x1b[K" + QStringLiteral("hdvistrel-cli: ") + line).toUtf8());
        m_progressLineOpen = true;
    } else {
        m_console.err.write((QStringLiteral("hdvistrel-cli: ") + line + QLatin1Char('\n')).toUtf8());
    }
}

void Session::endProgress() {
    m_reportProgress = false;
    if (m_console.progress && !m_lastProgress.isEmpty())
        m_console.progress(QString());
    m_lastProgress.clear();
    if (m_progressLineOpen) {
        m_console.err.write("\n");
        m_progressLineOpen = false;
    }
}

Session::Waited Session::waitFor(const std::function<bool()>& done, std::int64_t milliseconds,
                                 bool watchPort) {
    const QDateTime deadline = m_clock.now().addMSecs(milliseconds);
    auto verdict = [&]() -> std::optional<Waited> {
        if (done())
            return Waited::Done;
        if (watchPort && (m_port.failed() || !m_port.isOpen()))
            return Waited::PortFailed;
        if (m_clock.now() >= deadline)
            return Waited::TimedOut;
        return std::nullopt;
    };
    std::optional<Waited> result = verdict();
    if (result)
        return *result;
    // The window's 25 ms tick reports after every pass, so the condition is seen within a tick. The wait
    // runs through the program's pump, never a loop of its own, so that on a fleet the waits of the ports'
    // cores take turns instead of nesting.
    const QMetaObject::Connection watch = QObject::connect(m_program.get(), &Vistrel::changed, [&] {
        if (!result)
            result = verdict();
    });
    while (!result)
        m_pump.pump();
    QObject::disconnect(watch);
    return *result;
}

int Session::drain() {
    switch (waitFor([this] { return m_port.bytesToWrite() == 0; }, kDrainMs)) {
    case Waited::Done:
        return kDone;
    case Waited::PortFailed:
        say(QStringLiteral("The port failed before it had sent everything."));
        return kPortFailed;
    case Waited::TimedOut:
        say(QStringLiteral("The port did not send its bytes in time."));
        return kPortFailed;
    }
    return kPortFailed;
}

int Session::send(const std::function<void()>& operation) {
    const qint64 before = m_port.written();
    program().handle(operation);
    if (m_port.written() == before) {
        if (m_port.failed() || !m_port.isOpen()) {
            say(QStringLiteral("The port failed; nothing was sent."));
            return kPortFailed;
        }
        say(QStringLiteral("The program declined the request; nothing was sent."));
        return kRefused;
    }
    return drain();
}

int Session::awaitEvent(qsizetype fromEvent, const std::function<bool(qsizetype)>& confirmed) {
    auto refused = [&] { return eventSince<TransferFailed>(fromEvent); };
    const Waited waited = waitFor([&] { return confirmed(fromEvent) || refused(); }, m_run.timeoutMs);
    if (waited == Waited::PortFailed) {
        say(QStringLiteral("The port failed while waiting for the device's confirmation."));
        return kPortFailed;
    }
    if (confirmed(fromEvent))
        return kDone;
    if (refused())
        return kRefused;
    say(QStringLiteral("The device did not confirm within %1 s.").arg(m_run.timeoutMs / 1000.0));
    return kRefused;
}

std::optional<QString> Session::missingOperation() const {
    // The window offers these only with the HD control set (or, for convert, works for the HD model only).
    static const QStringList hdOnly{QStringLiteral("erase"),    QStringLiteral("send-schedule"),
                                    QStringLiteral("set-time"), QStringLiteral("dst"),
                                    QStringLiteral("gpi"),      QStringLiteral("convert")};
    const DeviceModel& selected = m_program->deviceModel();
    const QString& c = m_run.command;
    const QString model = QStringLiteral("the %1 (model %2)")
                              .arg(ModelName(selected.modelNumber()))
                              .arg(selected.modelNumber());
    if (hdOnly.contains(c) && !selected.hdFlag())
        return QStringLiteral(
                   "%1 is an operation of the HD model, but %2 is selected (give --model 5); nothing "
                   "was sent.")
            .arg(c, model);
    // The smallest model cannot send its logo back.
    if (c == QLatin1String("get-logo") && selected.modelNumber() <= 1)
        return QStringLiteral("%1 has no get-logo; nothing was sent.").arg(model);
    return std::nullopt;
}

int Session::dispatch() {
    const QString& c = m_run.command;
    if (c == QLatin1String("take"))
        return take();
    if (c == QLatin1String("select-logo"))
        return selectLogo();
    if (c == QLatin1String("fade") || c == QLatin1String("mix") || c == QLatin1String("intensity"))
        return level();
    if (c == QLatin1String("position"))
        return position();
    if (c == QLatin1String("standard"))
        return standard();
    if (c == QLatin1String("on-time") || c == QLatin1String("cycle-time"))
        return blinkTime();
    if (c == QLatin1String("status"))
        return status();
    if (c == QLatin1String("send-schedule"))
        return sendSchedule();
    if (c == QLatin1String("set-time"))
        return setTime();
    if (c == QLatin1String("dst"))
        return dst();
    if (c == QLatin1String("gpi"))
        return gpi();
    if (c == QLatin1String("raw"))
        return raw();
    if (c == QLatin1String("send-logo"))
        return sendLogo();
    if (c == QLatin1String("get-logo"))
        return getLogo();
    if (c == QLatin1String("erase"))
        return erase();
    if (IsTimeCommand(c))
        return timeCommand();
    say(QStringLiteral("Unknown command '%1'.").arg(c));
    return kBadInput;
}

} // namespace hdv::cli

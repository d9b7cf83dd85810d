/*
 * Carries out the tool's device commands on a Session by driving the program core's own handlers
 * (panel changes, menu entries, terminal keys). It then judges each result from what went onto the
 * port and which device events arrived. The usual pattern notes m_events.size() and
 * m_port.written() before a handler runs. An unchanged byte count is a request the program
 * declined, and only events logged after the mark count as replies. Air commands check the panel
 * lock first and go through airCommand. status builds its figures from the panel form and the
 * device's settings report and prints them as text or as one line of JSON.
 */
#include "app/cli/Session.h"

#include "app/program/AirRequests.h"
#include "app/program/DeviceStateJson.h"

#include "control/ControlPanel.h"
#include "control/Terminal.h"
#include "core/settings/ValueRules.h"
#include "core/text/ByteEncoding.h"
#include "link/ReplyParser.h"
#include "schedule/DeviceClock.h"
#include "schedule/DstSetup.h"
#include "schedule/GpiSetup.h"
#include "schedule/TimingUpload.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace hdv::cli {
namespace {

/// Ticks between two steps of the window's status poll; the banner gets as long to answer.
constexpr std::int64_t kPollStepMs = 51 * 25;
/// How long raw listens for an answer when no --timeout is given.
constexpr std::int64_t kRawListenMs = 1000;

} // namespace

// Returns true, after a message, when the program's state says the panel is locked; callers turn
// that into kRefused before anything is sent.
bool Session::panelLocked() {
    if (!program().state().PanelLocked)
        return false;
    say(QStringLiteral(
        "The control panel is locked (\"Control Panel Lock\" in the window); nothing was sent."));
    return true;
}

// Checks against the model the program has currently selected.
bool Session::slotOffered(int slot) {
    const DeviceModel& model = program().deviceModel();
    return slotOffered(slot, model.modelNumber(), model.slotLimit());
}

bool Session::slotOffered(int slot, int modelCode, int slotLimit) {
    // The offered range is 1 to the model's limit, capped at 15: with a limit of 20, slot 16 is
    // refused with "slots 1 to 15".
    const int limit = std::min(slotLimit, 15);
    if (slot >= 1 && slot <= limit)
        return true;
    say(QStringLiteral("The %1 (model %2) has logo slots 1 to %3, not %4.")
            .arg(ModelName(modelCode))
            .arg(modelCode)
            .arg(limit)
            .arg(slot));
    return false;
}

int Session::selectSlot(int slot) {
    return airCommand([this, slot] { SendSlot(program(), slot); });
}

int Session::take() {
    if (panelLocked())
        return kRefused;
    if (arg(0) == QLatin1String("toggle")) {
        // A toggle is checked against the state it toggles: without one the device confirmed, nothing can
        // tell whether it took.
        if (m_run.confirm && !takeStateKnown()) {
            say(QStringLiteral(
                    "The device did not report its TAKE state within %1 s; the toggle was not sent.")
                    .arg(m_run.timeoutMs / 1000.0));
            return kRefused;
        }
        return airCommand([this] { SendTake(program(), TakeChoice::Toggle); });
    }
    // Anything but "on" here selects Off; the argument's form was checked when the command line
    // was parsed.
    const TakeChoice take = arg(0) == QLatin1String("on") ? TakeChoice::On : TakeChoice::Off;
    return airCommand([this, take] { SendTake(program(), take); });
}

int Session::selectLogo() {
    // toInt gives 0 for text that is not a number, and slotOffered then refuses it.
    const int slot = arg(0).toInt();
    if (!slotOffered(slot))
        return kBadInput;
    return selectSlot(slot);
}

int Session::level() {
    if (panelLocked())
        return kRefused;
    const int value = arg(0).toInt();
    const QString& c = m_run.command;
    // fade and mix pick their level; every other command reaching here sets the intensity.
    const Level level = c == QLatin1String("fade")  ? Level::Fade
                        : c == QLatin1String("mix") ? Level::Mix
                                                    : Level::Intensity;
    return airCommand([this, level, value] { SendLevel(program(), level, value); });
}

int Session::position() {
    if (panelLocked())
        return kRefused;
    const int horizontal = arg(0).toInt();
    const int vertical = arg(1).toInt();
    return airCommand([this, horizontal, vertical] { SendPosition(program(), horizontal, vertical); });
}

int Session::standard() {
    // Any standard but "pal" is index 0; unlike the other panel commands, this one makes no
    // panel-lock check.
    const int index = arg(0) == QLatin1String("pal") ? 1 : 0;
    return airCommand([this, index] { program().panel().NTSC_PAL_Click(index); });
}

int Session::blinkTime() {
    if (panelLocked())
        return kRefused;
    // Precondition: the argument already passed ParseQuarterMinutes at parsing, so the value is
    // present; "0:01:00" gives 60 s, that is 4 steps.
    const int steps = *ParseQuarterMinutes(arg(0));
    ControlPanelForm& p = program().form().panel;
    ControlPanel& panel = program().panel();
    // The step count goes into the form's scroll value before the change handler runs, as if the
    // window's scrollbar had moved; on-time sets the on time, any other command the interval.
    if (m_run.command == QLatin1String("on-time")) {
        p.hscrTimeOn.value = steps;
        return send([&panel] { panel.hscrTimeOn_Change(); });
    }
    p.hscrTimeInt.value = steps;
    return send([&panel] { panel.hscrTimeInt_Change(); });
}

int Session::status() {
    const MainForm& f = program().form();
    const DeviceModel& model = program().deviceModel();
    const ConfirmedState& device = program().deviceState();
    // Start of the whole command, so the later firmware wait gets only what remains of the
    // time-out.
    const QDateTime started = m_clock.now();
    // The two requests of the window's status poll, with the banner first, given the poll's spacing at most.
    const qsizetype lines = m_linesReceived;
    program().mnuCopyright_Click();
    // Waits at most one poll step (51 × 25 = 1275 ms) for any new line; the result is ignored and
    // the command goes on either way.
    waitFor([this, lines] { return m_linesReceived != lines; }, kPollStepMs);
    const qsizetype mark = m_events.size();
    const qint64 before = m_port.written();
    requestSettings();
    if (m_port.written() == before) {
        say(QStringLiteral("The program declined the settings request; nothing was sent."));
        return kRefused;
    }
    // The reply this command waits for is a settings report with every field.
    std::optional<SettingsReport> report;
    // Only a complete report logged after mark counts; earlier or partial reports are skipped, and
    // report keeps a copy of the match.
    auto reported = [this, mark, &report] {
        const auto complete = [](const SettingsReport& r) { return r.complete(); };
        if (const SettingsReport* found = firstEventSince<SettingsReport>(mark, complete))
            report = *found;
        return report.has_value();
    };
    // Silence maps to kRefused and a port failure to kPortFailed; on Done the report is set, so
    // the later report-> uses are valid.
    switch (waitFor(reported, m_run.timeoutMs)) {
    case Waited::Done:
        break;
    case Waited::PortFailed:
        say(QStringLiteral("The port failed while waiting for the device's settings."));
        return kPortFailed;
    case Waited::TimedOut:
        say(QStringLiteral("The device did not report its settings within %1 s.")
                .arg(m_run.timeoutMs / 1000.0));
        return kRefused;
    }
    // The HD model names its firmware in its answer to the banner request, which can come after the
    // settings; the report waits for it within the time-out (asking once more) instead of racing it.
    auto identified = [&device] { return device.reading(DeviceValue::Firmware).confirmed(); };
    if (model.hdFlag() && !identified()) {
        program().mnuCopyright_Click();
        // Waits for the rest of the time-out but at least one poll step: with a 10000 ms time-out
        // and 3000 ms gone, 7000 ms; with 9500 ms gone, 1275 ms.
        waitFor(identified,
                std::max<std::int64_t>(kPollStepMs, m_run.timeoutMs - started.msecsTo(m_clock.now())));
    }
    const std::optional<QString> firmware =
        identified() ? std::optional(device.reading(DeviceValue::Firmware).value.toString()) : std::nullopt;
    // A missing firmware is only a warning: the status still prints, with null in JSON or "(not
    // reported)" in text.
    if (model.hdFlag() && !firmware)
        say(QStringLiteral("The device did not identify itself, so its firmware is not known."));

    // The panel's figures are the report as the window shows it; TAKE, the video mode and the firmware
    // come from the device's own words.
    const ControlPanelForm& p = f.panel;
    StatusFigures figures;
    figures.model = model.modelNumber();
    figures.firmware = firmware;
    // The slot the device reports, even one the selected model does not offer (the panel then keeps its
    // own selection).
    figures.slot = rules::ToInt32(report->values[SettingsReport::Slot]);
    figures.intensity = p.hscrIntensity.value;
    figures.fade = p.hscrFade.value;
    figures.fadeLabel = p.lblFade.caption.trimmed();
    figures.mix = p.hscrMix.value;
    figures.horizontal = p.txtHPOS.text;
    figures.vertical = p.txtVPOS.text;
    figures.take = report->values[SettingsReport::Take] != 0;
    // Only the low five bits of the reported video mode pick its name.
    figures.videoMode =
        VideoModeName(rules::ToInt32(report->values[SettingsReport::VideoMode]) & 31).trimmed();
    figures.hdVideo = model.hdVideo();
    figures.device = DeviceStateJson(device);
    printStatus(figures);
    return kDone;
}

void Session::printStatus(const StatusFigures& s) {
    // JSON goes out as one compact object on one line; the fade label and the position texts
    // become numbers, and text that is not a number gives 0.
    if (m_run.json) {
        QJsonObject o;
        o.insert(QStringLiteral("model"), s.model);
        o.insert(QStringLiteral("modelName"), ModelName(s.model));
        o.insert(QStringLiteral("firmware"), s.firmware ? QJsonValue(*s.firmware) : QJsonValue());
        o.insert(QStringLiteral("slot"), s.slot);
        o.insert(QStringLiteral("intensity"), s.intensity);
        o.insert(QStringLiteral("fade"), s.fade);
        o.insert(QStringLiteral("fadeSeconds"), s.fadeLabel.toDouble());
        o.insert(QStringLiteral("mix"), s.mix);
        o.insert(QStringLiteral("horizontal"), s.horizontal.toInt());
        o.insert(QStringLiteral("vertical"), s.vertical.toInt());
        o.insert(QStringLiteral("take"), s.take);
        o.insert(QStringLiteral("videoMode"), s.videoMode);
        o.insert(QStringLiteral("hdVideo"), s.hdVideo);
        o.insert(QStringLiteral("device"), s.device);
        print(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
        return;
    }
    QString text;
    text += QStringLiteral("model:      %1 (%2)\n").arg(ModelName(s.model)).arg(s.model);
    text += QStringLiteral("firmware:   %1\n").arg(s.firmware.value_or(QStringLiteral("(not reported)")));
    text += QStringLiteral("slot:       %1\n").arg(s.slot);
    text += QStringLiteral("intensity:  %1\n").arg(s.intensity);
    text += QStringLiteral("fade:       %1 (%2 s)\n").arg(s.fade).arg(s.fadeLabel);
    text += QStringLiteral("mix:        %1\n").arg(s.mix);
    text += QStringLiteral("position:   %1 %2\n").arg(s.horizontal, s.vertical);
    text += QStringLiteral("take:       %1\n").arg(s.take ? QStringLiteral("on") : QStringLiteral("off"));
    text += QStringLiteral("video mode: %1\n").arg(s.videoMode);
    print(text);
}

int Session::sendSchedule() {
    // With a file argument the schedule is loaded from it first; a failure there ends the command
    // with that code before anything is sent.
    if (!arg(0).isEmpty())
        if (const int code = scheduleFromFile(arg(0)); code != kDone)
            return code;
    const qsizetype mark = m_events.size();
    const qint64 before = m_port.written();
    // The menu handler runs through program().handle as the window would run it; the byte count
    // afterwards shows whether it sent anything.
    program().handle([this] { program().timingUpload().mnu_send_timing_schedule_Click(); });
    if (m_port.written() == before) {
        say(QStringLiteral("The timing schedule was not sent."));
        return kRefused;
    }
    return awaitConfirmation<TimingStored>(mark);
}

int Session::setTime() {
    const qsizetype mark = m_events.size();
    const qint64 before = m_port.written();
    program().handle([this] { program().deviceClock().mnu_send_time_date_Click(); });
    if (m_port.written() == before) {
        say(QStringLiteral("The time was not sent."));
        return kRefused;
    }
    return awaitConfirmation<ClockSet>(mark);
}

int Session::dst() {
    // "-" keeps a stored rule, as an empty entry does in the window.
    for (int i = 0; i < 2; ++i)
        m_ask.dataAnswers << (arg(i) == QLatin1String("-") ? QString() : arg(i));
    DstSetup::DstEnd end = DstSetup::DstEnd::NotSent;
    const int code = send([this, &end] { end = program().dst().setUpDst(); });
    // Malformed entries make the result kBadInput whatever send returned; any other outcome keeps
    // send's code.
    return end == DstSetup::DstEnd::Malformed ? kBadInput : code;
}

int Session::gpi() {
    return send([this] { program().gpi().mnu_GPI_Setup_Click(); });
}

int Session::raw() {
    Terminal& terminal = program().terminal();
    program().mnuTerm_Click();
    const TerminalForm& log = terminal.form();
    // The log's generation before sending; replyLines takes each generation step after the sent
    // text as one more logged text.
    const std::uint64_t sentGeneration = log.logGeneration;
    terminal.form().txtKbd.text = arg(0);
    // The argument is typed into the terminal and Enter is pressed; a failed send ends the command
    // before any listening.
    const int code = send([&terminal] { terminal.txtKbd_KeyPress(Terminal::kEnter); });
    if (code != kDone)
        return code;

    // Every text logged after the one sent is a reply line; the receiver hands over a whole reply at once.
    const QString sent = QStringLiteral("> ");
    auto replyLines = [&]() {
        // Generations since the send, less one for the sent text itself: a jump of 3 keeps the
        // last 2 log lines, and a count of 0 or less keeps none.
        const qsizetype fresh = qsizetype(log.logGeneration - sentGeneration) - 1;
        QStringList lines = log.RichTextBox1.text.split(QLatin1Char('\n'));
        lines = lines.mid(std::max<qsizetype>(0, lines.size() - std::max<qsizetype>(fresh, 0)));
        // Lines starting with "> " are the echo of what was sent and are dropped.
        lines.erase(
            std::remove_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(sent); }),
            lines.end());
        return lines;
    };
    const Waited waited =
        waitFor([&] { return !replyLines().isEmpty(); }, m_run.timeoutGiven ? m_run.timeoutMs : kRawListenMs);
    if (waited == Waited::PortFailed) {
        say(QStringLiteral("The port failed while waiting for the device's reply."));
        return kPortFailed;
    }
    // A time-out with no reply prints nothing and still ends with kDone.
    for (QString line : replyLines()) {
        // A reply's lines are cut at carriage returns, so each after the first begins with the line feed.
        line = line.mid(2);
        if (line.startsWith(QLatin1String("\\x0A")))
            line = line.mid(4);
        if (!line.isEmpty())
            print(line + QLatin1Char('\n'));
    }
    return kDone;
}

} // namespace hdv::cli

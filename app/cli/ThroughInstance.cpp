/*
 * Carries a command to an already running program that serves the same settings file and holds the
 * addressed port, through its interface (ApiClient), instead of opening the port.
 * routeThroughInstance finds that program; throughInstance fetches its status once, checks that
 * the command and options can travel that way, then hands over to routedStatus, routedAir or
 * routedSendLogo. These poll the status (statusWhen) or a transfer (followTransfer) every kPollMs
 * until a condition holds or a deadline passes. instanceRefused maps each refusal from the program
 * to this run's exit code. A mark in the program's message log, taken before an upload, lets the
 * run repeat the messages that upload caused.
 */
#include "app/cli/Session.h"

#include "app/cli/Interrupt.h"
#include "app/program/DeviceStateJson.h"
#include "app/program/TransferProgress.h"
#include "control/AirActions.h"
#include "control/CommandBuilder.h"
#include "core/files/SmallFile.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/Settings.h"
#include "core/settings/ValueRules.h"
#include "link/PortAddress.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace hdv::cli {
namespace {

/// The commands the running program's interface carries.
const QStringList kCarried{QStringLiteral("status"),      QStringLiteral("take"),
                           QStringLiteral("select-logo"), QStringLiteral("fade"),
                           QStringLiteral("mix"),         QStringLiteral("intensity"),
                           QStringLiteral("position"),    QStringLiteral("send-logo")};
/// The values of the device's settings report; status waits until the program has each confirmed.
const char* const kReported[] = {"take", "slot",       "intensity", "fade",
                                 "mix",  "horizontal", "vertical",  "videoMode"};
/// How often a wait asks the program again: well within its rate limit, quick for a button panel.
constexpr int kPollMs = 200;
/// Past the device's confirmation time, what an air request's answer may take on the way.
constexpr int kAnswerMarginMs = 2000;
/// The interface waits for the device at most this long in one request.
constexpr int kLongestWaitMs = 60000;
/// The largest logo the interface takes.
constexpr qint64 kLargestLogo = 8 * 1024 * 1024;
/// The program's messages a transfer prints at most.
constexpr int kMostMessages = 50;
/// Ticks between two steps of the window's status poll: as long as the banner gets to answer.
constexpr std::int64_t kPollStepMs = 51 * 25;

// A missing member, or one that is not an object, gives an empty object. A chained look-up along
// an absent path therefore ends in defaults (empty string, 0, false) rather than failing.
QJsonObject member(const QJsonObject& o, const char* name) {
    return o.value(QLatin1String(name)).toObject();
}

// True only when device.<value>.state is exactly "confirmed". Any other state, or an absent entry,
// counts as not confirmed.
bool confirmed(const QJsonObject& status, const char* value) {
    return member(member(status, "device"), value).value(QStringLiteral("state")).toString() ==
           QLatin1String("confirmed");
}

// An absent value reads as 0.
int figure(const QJsonObject& device, const char* value) {
    return member(device, value).value(QStringLiteral("value")).toInt();
}

/// The running program that serves these settings and holds this port.
std::optional<RunningInstance> instanceHolding(const QString& settingsFile, const QString& port) {
    // With no port identity nothing can match. Otherwise the first instance found that has the
    // same settings identity and lists this port wins.
    if (port.isEmpty())
        return std::nullopt;
    const QString settings = SettingsFileIdentity(settingsFile);
    for (const RunningInstance& instance : FindRunningInstances(InstanceFolder())) {
        if (instance.settingsFile == settings && instance.ports.contains(port))
            return instance;
    }
    return std::nullopt;
}

} // namespace

QString Session::addressedPort() {
    // Precedence: a --port number mapped through the session's port map, then a named --port
    // device, then the stored settings.
    if (m_run.portNumber)
        return PortIdentity(m_ports.deviceFor(*m_run.portNumber));
    if (!m_run.portDevice.isEmpty())
        return PortIdentity(m_run.portDevice);
    // The stored port, as the start-up picks it: the window's "Other Port…" over the numbered one.
    Settings settings(m_store);
    const QString other = settings.read(settings::OtherPort);
    if (!other.isEmpty()) {
        PortMap scratch;
        QString error;
        // attachTyped returns 0 when it cannot attach the typed port, and the look-up then falls
        // back to the numbered port. A scratch map is used so the look-up does not change m_ports.
        if (const int number = scratch.attachTyped(other, error))
            return PortIdentity(scratch.deviceFor(number));
    }
    const QString stored = settings.read(settings::ComPort);
    // A stored number that is empty or not above 0, or one with no device mapped to it, yields an
    // empty identity, which instanceHolding treats as no match.
    const int number = stored.isEmpty() ? 0 : rules::Number16(stored);
    const QString device = number > 0 ? m_ports.deviceFor(number) : QString();
    return device.isEmpty() ? QString() : PortIdentity(device);
}

std::optional<int> Session::routeThroughInstance() {
    // In both cases nothing is returned, so the run takes its own path rather than the running
    // program's.
    if (offline() || m_run.direct)
        return std::nullopt;
    const std::optional<RunningInstance> instance = instanceHolding(m_run.settingsFile, addressedPort());
    if (!instance)
        return std::nullopt;
    return throughInstance(*instance);
}

std::optional<int> Session::throughInstance(const RunningInstance& instance) {
    ApiClient api(instance, m_pump);
    QString error;
    // Failing to prepare the client ends the run as a port failure; the run does not fall back to
    // the port.
    if (!api.prepare(error)) {
        say(error);
        return kPortFailed;
    }
    const ApiClient::Reply first = api.get(QStringLiteral("status"), m_run.timeoutMs);
    if (first.unreachable) {
        // The program went without removing its file, and its process number has gone to another since.
        QFile::remove(InstanceFilePath(InstanceFolder(), instance.pid));
        return std::nullopt;
    }
    // The program answered but refused the status request, so the refusal is mapped to an exit
    // code; the run does not go to the port.
    if (!first.ok())
        return instanceRefused(first, kPortFailed);
    // A non-empty reason means the interface cannot carry the run. The port stays held by the
    // other program, so the run stops here instead of trying the port.
    if (const QString why = notCarried(first.body); !why.isEmpty()) {
        say(QStringLiteral("The port is held by the running HDVistrel (process %1), whose interface does not "
                           "carry %2; run it there or stop that program first (--direct uses the port "
                           "itself, which fails while the program holds it).")
                .arg(instance.pid)
                .arg(why));
        return kPortFailed;
    }
    const QString& c = m_run.command;
    // status and send-logo have their own routes; every other carried command is an air command.
    int code = kPortFailed;
    if (c == QLatin1String("status"))
        code = routedStatus(api, first.body);
    else if (c == QLatin1String("send-logo"))
        code = routedSendLogo(api, first.body);
    else
        code = routedAir(api, first.body);
    // Closes any progress line a transfer left open before the exit code goes back.
    endProgress();
    return code;
}

QString Session::notCarried(const QJsonObject& status) const {
    // The checks run in order and the first one that applies is the reason. For example, "take
    // --verify" returns "--verify", and an uncarried command returns the command's own name.
    if (!kCarried.contains(m_run.command))
        return m_run.command;
    if (m_run.format)
        return QStringLiteral("--format");
    if (m_run.negate)
        return QStringLiteral("--negate");
    if (m_run.verify)
        return QStringLiteral("--verify");
    // --model must match the running program's model code. For example, --model 3 against a
    // program serving model 5 gives a reason naming both.
    const int model = member(status, "model").value(QStringLiteral("code")).toInt();
    if (m_run.model && *m_run.model != model)
        return QStringLiteral("--model %1 (it serves the %2, model %3)")
            .arg(*m_run.model)
            .arg(ModelName(model))
            .arg(model);
    return {};
}

int Session::instanceRefused(const ApiClient::Reply& reply, int refusedCode) {
    // Status 0 means no HTTP answer came, so the transport failure text is said instead of an
    // error body.
    if (reply.status == 0) {
        say(reply.failure);
        return kPortFailed;
    }
    const QString code = reply.errorCode();
    // panel_locked is checked before the status-code mapping, so a locked panel always yields
    // kRefused, whatever status code carries it.
    if (code == QLatin1String("panel_locked")) {
        say(QStringLiteral(
            "The control panel is locked (\"Control Panel Lock\" in the window); nothing was sent."));
        return kRefused;
    }
    say(reply.errorMessage());
    // Authorisation and server errors count as the link failing, and 400, 404, 413 and 415 as bad
    // input. Any other refusal, such as 409, gets the caller's code.
    if (reply.status == 401 || reply.status == 403 || reply.status >= 500)
        return kPortFailed;
    if (reply.status == 400 || reply.status == 404 || reply.status == 413 || reply.status == 415)
        return kBadInput;
    return refusedCode;
}

std::optional<QJsonObject> Session::statusWhen(ApiClient& api,
                                               const std::function<bool(const QJsonObject&)>& settled,
                                               const QDateTime& deadline, int& code) {
    // The deadline is checked only after each answer, so the status at the deadline comes back
    // even if not settled, and callers must test it again. A single request can run past the
    // deadline by up to its own timeout.
    for (;;) {
        const ApiClient::Reply reply = api.get(QStringLiteral("status"), m_run.timeoutMs);
        if (!reply.ok()) {
            code = instanceRefused(reply, kPortFailed);
            return std::nullopt;
        }
        if (settled(reply.body) || m_clock.now() >= deadline)
            return reply.body;
        api.pause(kPollMs);
    }
}

int Session::routedStatus(ApiClient& api, const QJsonObject& first) {
    // One deadline, m_run.timeoutMs after the start, covers the wait for all the reported values.
    const QDateTime started = m_clock.now();
    const QDateTime deadline = started.addMSecs(m_run.timeoutMs);
    // The program polls the device every few seconds; what it holds confirmed is what the device said last
    // and the link has held since. A value not (or no longer) confirmed is waited for, as the port would be.
    auto reported = [](const QJsonObject& status) {
        return std::all_of(std::begin(kReported), std::end(kReported),
                           [&](const char* value) { return confirmed(status, value); });
    };
    int code = kDone;
    // If the first status already has every value confirmed, it is used as it is and no further
    // request goes out.
    std::optional<QJsonObject> status = reported(first) ? first : statusWhen(api, reported, deadline, code);
    if (!status)
        return code;
    // statusWhen also returns an unsettled status at the deadline, so this check is what tells a
    // timeout apart.
    if (!reported(*status)) {
        say(QStringLiteral("The device did not report its settings within %1 s.")
                .arg(m_run.timeoutMs / 1000.0));
        return kRefused;
    }
    const bool hd = member(*status, "model").value(QStringLiteral("hd")).toBool();
    auto identified = [](const QJsonObject& s) { return confirmed(s, "firmware"); };
    // HD models must also confirm their firmware. The wait gets at least kPollStepMs (1275 ms)
    // from now, even when the deadline has passed. Example: with a 1000 ms timeout and settings
    // confirmed after 900 ms, the wait runs until now + 1275 ms.
    if (hd && !identified(*status)) {
        const QDateTime until = std::max(deadline, m_clock.now().addMSecs(kPollStepMs));
        status = statusWhen(api, identified, until, code);
        if (!status)
            return code;
    }
    const QJsonObject device = member(*status, "device");
    StatusFigures figures;
    figures.model = member(*status, "model").value(QStringLiteral("code")).toInt();
    // The firmware stays unset when it is not confirmed; only an HD model makes that worth saying.
    if (identified(*status))
        figures.firmware = member(device, "firmware").value(QStringLiteral("value")).toString();
    else if (hd)
        say(QStringLiteral("The device did not identify itself, so its firmware is not known."));
    figures.slot = figure(device, "slot");
    figures.intensity = figure(device, "intensity");
    figures.fade = figure(device, "fade");
    figures.fadeLabel = CommandBuilder::FadeLabel(figures.fade).trimmed();
    figures.mix = figure(device, "mix");
    figures.horizontal = QString::number(figure(device, "horizontal"));
    figures.vertical = QString::number(figure(device, "vertical"));
    figures.take = member(device, "take").value(QStringLiteral("value")).toBool();
    figures.videoMode = member(device, "videoMode").value(QStringLiteral("value")).toString();
    // Only the low five bits of the reported mode count. Example: a reported 44 gives 44 & 31 =
    // 12, which is 12 or above, so hdVideo is true.
    const int mode =
        rules::ToInt32(member(device, "videoMode").value(QStringLiteral("reported")).toDouble()) & 31;
    figures.hdVideo = mode >= 12;
    figures.device = device;
    printStatus(figures);
    return kDone;
}

bool Session::slotOfferedBy(const QJsonObject& status, int slot) {
    // The running program's model code and slot count decide, not the model this session would
    // pick itself.
    const QJsonObject model = member(status, "model");
    return slotOffered(slot, model.value(QStringLiteral("code")).toInt(),
                       model.value(QStringLiteral("slots")).toInt());
}

int Session::routedAir(ApiClient& api, const QJsonObject& first) {
    const QString& c = m_run.command;
    QJsonObject body;
    QString path = c;
    if (c == QLatin1String("take")) {
        // The toggle is checked only with confirmation on, and only when the first status lacks a
        // confirmed TAKE. Otherwise it is sent at once.
        if (arg(0) == QLatin1String("toggle") && m_run.confirm && !confirmed(first, "take")) {
            // A toggle is checked against the state it toggles, as on the port.
            int code = kDone;
            const std::optional<QJsonObject> status = statusWhen(
                api, [](const QJsonObject& s) { return confirmed(s, "take"); },
                m_clock.now().addMSecs(m_run.timeoutMs), code);
            if (!status)
                return code;
            if (!confirmed(*status, "take")) {
                say(QStringLiteral(
                        "The device did not report its TAKE state within %1 s; the toggle was not sent.")
                        .arg(m_run.timeoutMs / 1000.0));
                return kRefused;
            }
        }
        body.insert(QStringLiteral("state"), arg(0));
    } else if (c == QLatin1String("select-logo")) {
        // A non-numeric argument becomes 0 through toInt, and slotOfferedBy then decides whether
        // that slot exists and says why not.
        const int slot = arg(0).toInt();
        if (!slotOfferedBy(first, slot))
            return kBadInput;
        // The endpoint is "slot", not the command name; the other commands post to a path named
        // after the command.
        path = QStringLiteral("slot");
        body.insert(QStringLiteral("slot"), slot);
    } else if (c == QLatin1String("position")) {
        body.insert(QStringLiteral("horizontal"), arg(0).toInt());
        body.insert(QStringLiteral("vertical"), arg(1).toInt());
    } else {
        // fade, mix and intensity send one number as "value".
        body.insert(QStringLiteral("value"), arg(0).toInt());
    }
    // The program's wait is capped at 60 s, and the request waits 2 s longer so the answer can
    // still arrive after the program gives up. Example: a 90000 ms timeout gives wait 60000 and a
    // request timeout of 62000.
    const int waitMs = std::min(m_run.timeoutMs, kLongestWaitMs);
    body.insert(QStringLiteral("wait"), m_run.confirm);
    body.insert(QStringLiteral("timeoutMs"), waitMs);
    const ApiClient::Reply reply = api.post(path, body, waitMs + kAnswerMarginMs);
    if (!reply.ok())
        return instanceRefused(reply, kRefused);

    // This starts as the --confirm flag, so without it the JSON report shows the changes as not
    // all confirmed, while the exit code is still kDone.
    bool allConfirmed = m_run.confirm;
    bool pending = false;
    QJsonArray ended;
    for (const QJsonValue& change : reply.body.value(QStringLiteral("changes")).toArray()) {
        const std::optional<NamedChange> named = ChangeFromJson(change.toObject());
        // A change ChangeFromJson cannot read as ended counts as pending and stays out of the
        // report's list.
        if (!named) {
            pending = true;
            continue;
        }
        ended.append(change);
        // Problems are said only with --confirm, but they clear allConfirmed either way.
        if (const QString problem = UnconfirmedChange(named->title, named->outcome); !problem.isEmpty()) {
            if (m_run.confirm)
                say(problem);
            allConfirmed = false;
        }
    }
    if (m_run.confirm && pending) {
        say(QStringLiteral("sent, but the device's confirmation did not arrive within %1.")
                .arg(AirActions::Seconds(std::chrono::milliseconds(m_run.timeoutMs))));
        allConfirmed = false;
    }
    if (m_run.json)
        printAirReport(allConfirmed, ended, member(reply.body, "device"));
    if (!m_run.confirm)
        return kDone;
    return allConfirmed ? kDone : kRefused;
}

int Session::routedSendLogo(ApiClient& api, const QJsonObject& first) {
    if (!inputFileFound(arg(0)))
        return kBadInput;
    // --slot, or else the slot the running program has selected.
    const int slot = m_run.slot ? *m_run.slot : first.value(QStringLiteral("selectedSlot")).toInt();
    if (!slotOfferedBy(first, slot))
        return kBadInput;
    // The read is capped at kLargestLogo (8 MiB). An oversized file gets its own message naming
    // the limit; other read failures give the reader's error text.
    const SmallFileRead file = ReadSmallFile(arg(0), kLargestLogo);
    if (file.status != SmallFileRead::Status::Read) {
        say(file.status == SmallFileRead::Status::TooLarge
                ? QStringLiteral("%1 is larger than the running program takes (%2 bytes).")
                      .arg(arg(0))
                      .arg(kLargestLogo)
                : file.error);
        return kBadInput;
    }
    // Taken before the upload, so that sayLoggedSince repeats only the messages this upload
    // caused.
    const qint64 mark = logMark(api);
    const ApiClient::Reply reply = api.put(QStringLiteral("slots/%1").arg(slot), file.bytes,
                                           "application/octet-stream", m_run.timeoutMs);
    // The program's own logged messages are preferred. The reply's message is said only when the
    // log gives none.
    if (reply.status == 422) {
        // The program's own check refused the file, as "Open Logo File" would have.
        if (sayLoggedSince(api, mark) == 0)
            say(reply.errorMessage());
        return kBadInput;
    }
    if (!reply.ok())
        return instanceRefused(reply, kRefused);
    // The transfer id arrives as a JSON number and is converted from double.
    return followTransfer(api, qint64(reply.body.value(QStringLiteral("id")).toDouble()), mark);
}

qint64 Session::logMark(ApiClient& api) {
    const ApiClient::Reply reply = api.get(QStringLiteral("log?limit=1"), m_run.timeoutMs);
    // The number of the log's newest entry. 0 on any failure, which makes sayLoggedSince ask
    // nothing.
    return reply.ok() ? qint64(reply.body.value(QStringLiteral("last")).toDouble()) : 0;
}

int Session::sayLoggedSince(ApiClient& api, qint64 mark) {
    // With mark 0 the log is not asked and 0 comes back, so callers fall back to their own
    // message.
    if (mark <= 0)
        return 0;
    const ApiClient::Reply reply =
        api.get(QStringLiteral("log?after=%1&limit=%2").arg(mark).arg(kMostMessages), m_run.timeoutMs);
    int said = 0;
    for (const QJsonValue& value : reply.body.value(QStringLiteral("entries")).toArray()) {
        const QJsonObject entry = value.toObject();
        // Actions are the log's own record; the error frame shows the rest.
        if (entry.value(QStringLiteral("kind")).toString() == QLatin1String("action"))
            continue;
        say(entry.value(QStringLiteral("title")).toString().trimmed() + QStringLiteral(": ") +
            entry.value(QStringLiteral("text")).toString());
        ++said;
    }
    return said;
}

int Session::followTransfer(ApiClient& api, qint64 id, qint64 logMark) {
    const QString path = QStringLiteral("transfers/%1").arg(id);
    InterruptWatch interrupts;
    bool cancelSent = false;
    std::optional<QDateTime> storeDeadline;
    m_reportProgress = true;
    for (;;) {
        // The cancel request goes out at most once. The loop keeps polling until the transfer
        // reports an end state.
        if (InterruptWatch::received() && !cancelSent) {
            // Ctrl+C cancels the transfer where it runs, as the window's CANCEL does; the run follows it to
            // its end, so the slot is not left with a download no one knows of.
            cancelSent = true;
            const ApiClient::Reply cancel = api.remove(path, m_run.timeoutMs);
            // transfer_ended means the transfer finished before the cancel reached it, so it is
            // not treated as a refusal.
            if (!cancel.ok() && cancel.errorCode() != QLatin1String("transfer_ended"))
                return instanceRefused(cancel, kRefused);
        }
        const ApiClient::Reply reply = api.get(path, m_run.timeoutMs);
        if (!reply.ok()) {
            endProgress();
            if (reply.status == 0)
                say(QStringLiteral("The running program stopped answering during the download: %1")
                        .arg(reply.failure));
            return instanceRefused(reply, kPortFailed);
        }
        const QString state = reply.body.value(QStringLiteral("state")).toString();
        // Progress is printed only while the transfer runs and reports a percentage.
        if (state == QLatin1String("running") && reply.body.contains(QStringLiteral("percent"))) {
            TransferProgress progress;
            progress.caption = reply.body.value(QStringLiteral("caption")).toString();
            progress.percent = reply.body.value(QStringLiteral("percent")).toInt();
            progress.remaining = reply.body.value(QStringLiteral("remaining")).toString();
            printProgress(progress.line());
        }
        if (state == QLatin1String("sent")) {
            // Sent whole; the HD model's word that it stored the image is awaited as on the port.
            if (!storeDeadline)
                storeDeadline = m_clock.now().addMSecs(m_run.timeoutMs);
            if (m_clock.now() >= *storeDeadline) {
                endProgress();
                say(QStringLiteral("The device did not confirm within %1 s.").arg(m_run.timeoutMs / 1000.0));
                return kRefused;
            }
        }
        const QString message = reply.body.value(QStringLiteral("message")).toString();
        if (state == QLatin1String("stored")) {
            endProgress();
            // The program's messages since the mark are repeated before the verify result, in the
            // order the error frame showed them.
            sayLoggedSince(api, logMark);
            const QJsonObject verify = member(reply.body, "verify");
            if (verify.isEmpty())
                return kDone;
            print(verify.value(QStringLiteral("text")).toString());
            // Only a verify result of "identical" ends with kDone; any other result gives
            // kRefused.
            return verify.value(QStringLiteral("result")).toString() == QLatin1String("identical") ? kDone
                                                                                                   : kRefused;
        }
        if (state == QLatin1String("failed") || state == QLatin1String("cancelled")) {
            endProgress();
            if (sayLoggedSince(api, logMark) == 0 && !message.isEmpty())
                say(message);
            // An end after a Ctrl+C cancel gives kInterrupted, whether the program called it
            // failed or cancelled; without one it is kRefused.
            return cancelSent ? kInterrupted : kRefused;
        }
        // Any other state, or running without a percentage, just waits kPollMs and asks again.
        api.pause(kPollMs);
    }
}

} // namespace hdv::cli

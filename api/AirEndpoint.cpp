/*
 * Turns a POST to one of the on-air commands into a send on the program, then answers with what
 * the device made of it. handle() checks the method, the JSON body and the command's members
 * through commandFrom() and wholeMember(), then the line and the waiting limit. It runs the send
 * while m_collecting points at a local list that the actionAsked signal fills. actionEnded()
 * settles those changes by title and value, first in the list being collected and then in the
 * queued waits. A wait is answered by finish() once every change has an outcome or its timer
 * fires, and report() builds the reply from whatever outcomes are known.
 */
#include "api/AirEndpoint.h"

#include "api/LineRefusal.h"
#include "api/LoggedReason.h"
#include "app/program/AirRequests.h"
#include "app/program/DeviceStateJson.h"
#include "app/program/Vistrel.h"
#include "control/AirActions.h"
#include "core/messages/MessageLog.h"
#include "core/time/TimerService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace hdv::api {
namespace {

/// A whole number in [low, high] from a JSON member, or the refusal naming it.
std::optional<int> wholeMember(const QJsonObject& body, const QString& name, int low, int high,
                               QString& error) {
    const QJsonValue value = body.value(name);
    // A member that is missing or not a number reads as NaN, which fails every comparison, and
    // isDouble() refuses it in any case. A fractional value such as 2.5 fails the floor check.
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::floor(number) != number || number < low || number > high) {
        error = QStringLiteral("\"%1\" must be a whole number from %2 to %3.").arg(name).arg(low).arg(high);
        return std::nullopt;
    }
    // The check above keeps the value within [low, high], so the conversion cannot overflow.
    return int(number);
}

/// The command to send, read from the body, or the refusal.
std::function<void(Vistrel&)> commandFrom(const QString& command, const QJsonObject& body,
                                          const Vistrel& program, QString& error) {
    // Each branch returns a callable that captures only plain values, so nothing from the body is
    // needed once it is built. An empty function means refusal, with error set.
    if (command == QLatin1String("take")) {
        const QString state = body.value(QStringLiteral("state")).toString();
        if (state == QLatin1String("on"))
            return [](Vistrel& p) { SendTake(p, TakeChoice::On); };
        if (state == QLatin1String("off"))
            return [](Vistrel& p) { SendTake(p, TakeChoice::Off); };
        if (state == QLatin1String("toggle"))
            return [](Vistrel& p) { SendTake(p, TakeChoice::Toggle); };
        error = QStringLiteral("\"state\" must be \"on\", \"off\" or \"toggle\".");
        return {};
    }
    if (command == QLatin1String("slot")) {
        const DeviceModel& model = program.deviceModel();
        // The range is the model's own slot limit, capped at 15; a model with 20 slots still gets
        // 1 to 15.
        const int limit = std::min(model.slotLimit(), 15);
        const std::optional<int> slot = wholeMember(body, QStringLiteral("slot"), 1, limit, error);
        if (!slot) {
            // The model's name, number and range are appended to wholeMember's message, so the
            // client sees which device set the limit.
            error += QStringLiteral(" The %1 (model %2) has logo slots 1 to %3.")
                         .arg(model.modelName())
                         .arg(model.modelNumber())
                         .arg(limit);
            return {};
        }
        return [slot = *slot](Vistrel& p) { SendSlot(p, slot); };
    }
    if (command == QLatin1String("position")) {
        const std::optional<int> h = wholeMember(body, QStringLiteral("horizontal"), 0, 100, error);
        // vertical is read only when horizontal passed, so error names the first member that
        // failed. A failure of either leaves v empty and returns the refusal.
        const std::optional<int> v =
            h ? wholeMember(body, QStringLiteral("vertical"), 0, 100, error) : std::nullopt;
        if (!v)
            return {};
        return [h = *h, v = *v](Vistrel& p) { SendPosition(p, h, v); };
    }
    // Commands other than take, slot and position end here. "fade" maps to Level::Fade with 1 to
    // 100; "mix" maps to Level::Mix and every other name to Level::Intensity, both with 0 to 99.
    const bool fade = command == QLatin1String("fade");
    const Level level = fade ? Level::Fade : command == QLatin1String("mix") ? Level::Mix : Level::Intensity;
    const std::optional<int> value =
        wholeMember(body, QStringLiteral("value"), fade ? 1 : 0, fade ? 100 : 99, error);
    if (!value)
        return {};
    return [level, value = *value](Vistrel& p) { SendLevel(p, level, value); };
}

} // namespace

AirEndpoint::AirEndpoint(Vistrel& program, TimerService& timers, QObject* parent)
    : QObject(parent), m_program(program), m_timers(timers) {
    AirActions& actions = program.airActions();
    // During a send each action the program asks for is recorded with no outcome yet. Outside a
    // send m_collecting is null and the signal is ignored here.
    connect(&actions, &AirActions::actionAsked, this, [this](const QString& title, DeviceValue value) {
        if (m_collecting)
            m_collecting->append(Change{title, value, std::nullopt});
    });
    // Outcomes arrive here both while a send runs and after it.
    connect(&actions, &AirActions::actionEnded, this, &AirEndpoint::actionEnded);
}

AirEndpoint::~AirEndpoint() = default;

void AirEndpoint::handle(const QString& command, const ApiRequest& request, const Answer& answer) {
    // Timers of waits finished earlier are destroyed here, when none of their handlers can still
    // be running.
    m_spentTimers.clear();
    if (request.method != ApiRequest::Method::Post)
        return answer(ErrorReply(405, code::MethodNotAllowed, QStringLiteral("Use POST.")));
    if (!request.contentType.startsWith("application/json"))
        return answer(ErrorReply(415, code::UnsupportedMediaType,
                                 QStringLiteral("The body must be JSON (Content-Type: application/json).")));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    // A body that parses but is an array or a scalar gets the second message; a parse failure
    // reports Qt's reason.
    if (!document.isObject())
        return answer(
            ErrorReply(400, code::BadRequest,
                       parseError.error != QJsonParseError::NoError
                           ? QStringLiteral("The body is no JSON: %1.").arg(parseError.errorString())
                           : QStringLiteral("The body must be a JSON object.")));
    const QJsonObject body = document.object();
    QString error;
    // All body members are checked before the line and the busy limit, so a malformed request is
    // refused with 400 even when the line is held.
    const auto send = commandFrom(command, body, m_program, error);
    if (!send)
        return answer(ErrorReply(400, code::BadRequest, error));
    const QJsonValue waitValue = body.value(QStringLiteral("wait"));
    // An absent wait means false; any other non-boolean is refused.
    if (!waitValue.isUndefined() && !waitValue.isBool())
        return answer(ErrorReply(400, code::BadRequest, QStringLiteral("\"wait\" must be true or false.")));
    const bool wait = waitValue.toBool();
    const auto confirmWithin =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_program.airActions().confirmWithin());
    // The default wait is the actions' confirmation window plus one second: with a two-second
    // window, 3000 ms.
    int waitMs = int(confirmWithin.count()) + 1000;
    if (body.contains(QStringLiteral("timeoutMs"))) {
        // An explicit timeoutMs replaces the default and must lie in 1 to kMaxWaitMs.
        const std::optional<int> given = wholeMember(body, QStringLiteral("timeoutMs"), 1, kMaxWaitMs, error);
        if (!given)
            return answer(ErrorReply(400, code::BadRequest, error));
        waitMs = *given;
    }
    if (const std::optional<ApiReply> refused = LineRefusal(m_program))
        return answer(*refused);
    // The busy limit applies only to requests that would wait; a request without wait is still
    // served when kMaxWaiting are queued.
    if (wait && waiting() >= kMaxWaiting)
        return answer(ErrorReply(503, code::Busy,
                                 QStringLiteral("Too many requests are waiting for the device; try again.")));

    QList<Change> changes;
    // Counting messages before the send lets a refusal quote only the error this send produced.
    const quint64 messagesBefore = m_program.messages().startedCount();
    {
        m_collecting = &changes;
        // m_collecting must be cleared before changes goes out of scope; the guard does it however
        // the block is left.
        const auto stopCollecting = qScopeGuard([this] { m_collecting = nullptr; });
        // The returned object is held only while the send runs and is destroyed at the end of this
        // block.
        auto acting = m_program.airActions().actingFor(ActionSource::Api, request.client);
        m_program.handle([&] { send(m_program); });
    }
    if (changes.isEmpty()) {
        // The program turned it down; its own words say why.
        return answer(ErrorReply(
            422, code::Refused,
            LastErrorSince(m_program.messages(), messagesBefore,
                           QStringLiteral("The program declined the request; nothing was sent."))));
    }
    // A change is open when no outcome arrived during the send itself.
    const bool open =
        std::any_of(changes.cbegin(), changes.cend(), [](const Change& c) { return !c.outcome; });
    // Without wait, or when every outcome is already in, the answer goes out now, confirmed or
    // not.
    if (!wait || !open)
        return answer(report(command, changes));
    // The device is asked for its settings at once, as the tool does, rather than at the poll's next turn.
    m_program.handle([this] { m_program.request(Operation::RetrieveSettings); });
    // std::list keeps the iterator captured below valid while other waits are added or erased.
    m_waits.push_back(
        Wait{command, changes, answer, m_timers.createTimer(QStringLiteral("tmrApiWait"), waitMs)});
    const auto added = std::prev(m_waits.end());
    // If the timer fires first, finish() reports the still-open changes as pending.
    added->timer->setHandler([this, added] { finish(added); });
    added->timer->setEnabled(true);
}

void AirEndpoint::actionEnded(const QString& title, const ChangeOutcome& outcome) {
    // settle marks the first open change with the same title and value. A settled change is never
    // overwritten, so two identical actions in one request are settled one after the other.
    auto settle = [&](QList<Change>& changes) {
        for (Change& change : changes)
            if (!change.outcome && change.value == outcome.value && change.title == title) {
                change.outcome = outcome;
                return true;
            }
        return false;
    };
    // An outcome for the request being sent belongs to it and is not matched against older waits.
    if (m_collecting && settle(*m_collecting))
        return;
    // Waits are searched oldest first. The first one holding a matching open change takes the
    // outcome, and the search stops.
    for (auto wait = m_waits.begin(); wait != m_waits.end(); ++wait) {
        if (!settle(wait->changes))
            continue;
        // Only a wait with every change settled is answered here; otherwise its timer keeps
        // running.
        if (std::all_of(wait->changes.cbegin(), wait->changes.cend(),
                        [](const Change& c) { return c.outcome.has_value(); }))
            finish(wait);
        return;
    }
}

void AirEndpoint::finish(std::list<Wait>::iterator wait) {
    // The answer and the reply are taken before erase, which destroys the Wait they live in.
    const Answer answer = wait->answer;
    const ApiReply reply = report(wait->command, wait->changes);
    // The timer may be the one whose handler runs now: it is kept until the next request.
    wait->timer->setEnabled(false);
    m_spentTimers.push_back(std::move(wait->timer));
    m_waits.erase(wait);
    // answer is called last, after the wait is gone, so anything it triggers sees the wait list
    // already updated.
    answer(reply);
}

ApiReply AirEndpoint::report(const QString& command, const QList<Change>& changes) const {
    QJsonArray list;
    // confirmed stays true only if every change has an outcome whose result is Confirmed; one
    // pending or unconfirmed change makes it false.
    bool confirmed = true;
    for (const Change& change : changes) {
        if (change.outcome) {
            list.append(ChangeJson(change.title, *change.outcome));
            confirmed = confirmed && change.outcome->result == ChangeOutcome::Result::Confirmed;
            continue;
        }
        confirmed = false;
        QJsonObject pending;
        pending.insert(QStringLiteral("action"), change.title);
        pending.insert(QStringLiteral("value"), ConfirmedState::Key(change.value));
        pending.insert(QStringLiteral("result"), QStringLiteral("pending"));
        list.append(pending);
    }
    QJsonObject o;
    o.insert(QStringLiteral("command"), command);
    o.insert(QStringLiteral("sent"), true);
    o.insert(QStringLiteral("confirmed"), confirmed);
    o.insert(QStringLiteral("changes"), list);
    o.insert(QStringLiteral("device"), DeviceStateJson(m_program.deviceState()));
    // The status is 200 whether or not the device confirmed; clients read "confirmed" and each
    // change's result.
    return ApiReply{200, o, 0};
}

} // namespace hdv::api

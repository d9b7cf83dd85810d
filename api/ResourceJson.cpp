/*
 * Builds the JSON bodies of the read-only resources: slots, schedule and log, and the takes and
 * messages inside them. Each function reads the program's current state and returns a fresh
 * object. LogReply alone takes query parameters and may refuse them.
 */
#include "api/ResourceJson.h"

#include "app/program/Vistrel.h"
#include "core/messages/MessageLog.h"
#include "image/SlotInventory.h"
#include "image/SlotRecorder.h"
#include "schedule/ScheduleFile.h"
#include "schedule/ScheduleForecast.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <algorithm>

namespace hdv::api {
namespace {

/// How many of the scheduler's next takes the schedule lists.
constexpr int kNextTakes = 10;

// null where the slot inventory holds no current record for the slot.
QJsonValue recordJson(Vistrel& program, int slot) {
    const std::optional<SlotRecord> record = program.slotRecords().current(slot);
    return record ? QJsonValue(SlotInventory::RecordJson(*record, false)) : QJsonValue(QJsonValue::Null);
}

// An empty or non-numeric value gives nothing, which the caller refuses.
std::optional<quint64> wholeQueryNumber(const QUrlQuery& query, const QString& name) {
    bool ok = false;
    const quint64 number = query.queryItemValue(name).toULongLong(&ok);
    return ok ? std::optional<quint64>(number) : std::nullopt;
}

} // namespace

QJsonObject MessageJson(const LoggedMessage& m) {
    QJsonObject o;
    o.insert(QStringLiteral("time"), m.time.toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("title"), m.title);
    o.insert(QStringLiteral("text"), m.text);
    o.insert(QStringLiteral("kind"), MessageLog::KindName(m.kind));
    if (m.source)
        o.insert(QStringLiteral("source"), m.sourceText());
    // count and lastTime appear only on an entry that stands for repeats.
    if (m.count > 1) {
        o.insert(QStringLiteral("count"), m.count);
        o.insert(QStringLiteral("lastTime"), m.lastTime.toString(Qt::ISODateWithMs));
    }
    return o;
}

QJsonObject TakeJson(const ScheduledTake& take) {
    QJsonObject o;
    // The time is fixed to its own offset from UTC, so the text is written with that offset.
    o.insert(QStringLiteral("time"),
             take.time.toOffsetFromUtc(take.time.offsetFromUtc()).toString(Qt::ISODate));
    // Entries are counted from 1 in the API.
    o.insert(QStringLiteral("entry"), take.entry + 1);
    o.insert(QStringLiteral("logo"), take.logo);
    o.insert(QStringLiteral("action"), take.on ? QStringLiteral("on") : QStringLiteral("off"));
    return o;
}

QJsonObject SlotsJson(Vistrel& program) {
    const DeviceModel& model = program.deviceModel();
    const SharedState& state = program.state();
    QJsonArray slots;
    // Index 0 of LogoBitmapPath is not used, so slots run from 1 to the smaller of the model's
    // limit and the last index. For example, a limit of 8 with 5 paths lists slots 1 to 4.
    const int limit = std::min<int>(model.slotLimit(), int(state.LogoBitmapPath.size()) - 1);
    for (int slot = 1; slot <= limit; ++slot) {
        QJsonObject o;
        o.insert(QStringLiteral("slot"), slot);
        o.insert(QStringLiteral("selected"), state.SelectedLogo == slot);
        const QString path = state.LogoBitmapPath[std::size_t(slot)].trimmed();
        o.insert(QStringLiteral("file"), path.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(path));
        o.insert(QStringLiteral("device"), recordJson(program, slot));
        slots.append(o);
    }
    QJsonObject o;
    o.insert(QStringLiteral("port"), program.slotRecords().port());
    o.insert(QStringLiteral("slots"), slots);
    return o;
}

QJsonObject ScheduleJson(Vistrel& program) {
    const SharedState& state = program.state();
    // The schedule's own file form is parsed back into an object, so that running and next can be
    // added beside it.
    QJsonObject o = QJsonDocument::fromJson(ScheduleToJson(program.schedule(), state.SyncAdjust)).object();
    o.insert(QStringLiteral("running"), state.SchedulerRunning);
    QJsonArray next;
    for (const ScheduledTake& take :
         NextScheduledTakes(program.schedule(), state.SyncAdjust, QTimeZone::systemTimeZone(),
                            program.pcClock().now(), kNextTakes))
        next.append(TakeJson(take));
    o.insert(QStringLiteral("next"), next);
    return o;
}

ApiReply LogReply(Vistrel& program, const QUrlQuery& query) {
    const MessageLog& log = program.messages();
    const QList<LoggedMessage>& entries = log.entries();
    // Numbers count every entry ever started. With 250 started and 200 held, the first held entry
    // is 51 and entries[i] is 51 + i.
    const quint64 first = log.startedCount() - quint64(entries.size()) + 1;
    quint64 after = 0;
    qsizetype limit = entries.size();
    if (query.hasQueryItem(QStringLiteral("after"))) {
        const std::optional<quint64> given = wholeQueryNumber(query, QStringLiteral("after"));
        if (!given)
            return ErrorReply(400, code::BadRequest, QStringLiteral("\"after\" must be an entry's number."));
        after = *given;
    }
    if (query.hasQueryItem(QStringLiteral("limit"))) {
        const std::optional<quint64> given = wholeQueryNumber(query, QStringLiteral("limit"));
        // 0 and anything past the log's capacity are refused.
        if (!given || *given == 0 || *given > quint64(MessageLog::kCapacity))
            return ErrorReply(
                400, code::BadRequest,
                QStringLiteral("\"limit\" must be a whole number from 1 to %1.").arg(MessageLog::kCapacity));
        limit = qsizetype(*given);
    }
    // The start is the later of two: just after the entry numbered after, and the last limit
    // entries. With first 51 and 200 held, after=100 starts at index 50 (number 101), and adding
    // limit=10 moves the start to index 190 (numbers 241 to 250). An after below first starts at
    // 0, and one at or past the newest gives an empty list.
    const qsizetype from = std::max(
        qsizetype(after >= first ? std::min<quint64>(after - first + 1, quint64(entries.size())) : 0),
        entries.size() - limit);
    QJsonArray list;
    for (qsizetype i = from; i < entries.size(); ++i) {
        QJsonObject e = MessageJson(entries[i]);
        e.insert(QStringLiteral("number"), qint64(first + quint64(i)));
        list.append(e);
    }
    QJsonObject o;
    o.insert(QStringLiteral("entries"), list);
    // last is the newest entry's number (0 for an empty log), for the client's next after=.
    o.insert(QStringLiteral("last"), qint64(log.startedCount()));
    return ApiReply{200, o, 0};
}

} // namespace hdv::api

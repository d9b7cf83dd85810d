#pragma once

#include "api/ApiMessage.h"

#include <QJsonObject>

namespace hdv {
class Vistrel;
struct LoggedMessage;
struct ScheduledTake;
} // namespace hdv

namespace hdv::api {

/// One message-log entry: time, title, text, kind, and who asked and how many times where it says so.
QJsonObject MessageJson(const LoggedMessage& message);
/// One of the scheduler's coming takes: time, entry (from 1), logo, action ("on" or "off").
QJsonObject TakeJson(const ScheduledTake& take);

/// GET slots: each slot the model takes a logo into, with the file the program has loaded for it, whether it
/// is the selected one, and what the slot inventory records of the device's slot (null when nothing).
QJsonObject SlotsJson(Vistrel& program);
/// GET schedule: the table as a schedule file holds it, whether the scheduler runs, and its next takes.
QJsonObject ScheduleJson(Vistrel& program);
/// GET log: the message log's entries with their numbers (the first entry ever is 1); the query's
/// `after=N` keeps only later ones and `limit=N` the last N of those. A bad query is refused.
ApiReply LogReply(Vistrel& program, const QUrlQuery& query);

} // namespace hdv::api

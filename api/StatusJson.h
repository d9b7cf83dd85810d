#pragma once

#include <QJsonObject>

namespace hdv {
class Vistrel;
}

namespace hdv::api {

/// What the interface's status says: the device's confirmed state, the link, the transfer in progress, the
/// scheduler's next command, the model and the locks.
QJsonObject StatusJson(Vistrel& program);
/// The link alone: {"state": "answered", "ready": true, "transferring": false, ...}.
QJsonObject LinkJson(const Vistrel& program);
/// The progress row: {"percent", "bytesDone", "bytesTotal"}.
QJsonObject ProgressJson(Vistrel& program);
/// The transfer in progress, or null.
QJsonValue TransferJson(Vistrel& program);

} // namespace hdv::api

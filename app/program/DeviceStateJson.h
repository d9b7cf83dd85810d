#pragma once

#include "link/ConfirmedState.h"

#include <QJsonObject>
#include <optional>

namespace hdv {

/// "confirmed", "pending", "unknown".
QString ConfirmationName(Confirmation confirmation);

/// What the device has confirmed, one member per value, for callers that read the state as JSON (the
/// tool's --json output): {"take": {"value": true, "state": "confirmed", "confirmedAt": "...",
/// "ageSeconds": 3}, "slot": {...}, ...}. A value is in the panel's terms (percent, slider value), with the
/// device's own figure in "reported"; a value the device never reported has none.
QJsonObject DeviceStateJson(const ConfirmedState& state);

/// "confirmed", "differs", "not confirmed", "no link", "superseded".
QString ChangeResultName(ChangeOutcome::Result result);
/// One change asked for and how it ended: {"action": "TAKE ON", "value": "take", "result": "confirmed",
/// "elapsedMs": 400, "withinMs": 8000, "reported": 1}.
QJsonObject ChangeJson(const QString& title, const ChangeOutcome& outcome);
/// The change an object of ChangeJson tells of, with its title; nullopt when it tells of none (a change
/// still pending has no outcome).
struct NamedChange {
    QString title;
    ChangeOutcome outcome;
};
std::optional<NamedChange> ChangeFromJson(const QJsonObject& change);

} // namespace hdv

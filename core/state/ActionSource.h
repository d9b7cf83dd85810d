#pragma once

#include <QString>

namespace hdv {

/// Who asked for something the device does: the message log, the as-run log and the slot records name it,
/// so that afterwards one can read back who did what.
enum class ActionSource { Operator, Scheduler, Gpi, Tool, Api };

inline QString ActionSourceName(ActionSource source) {
    switch (source) {
    case ActionSource::Operator:
        return QStringLiteral("operator");
    case ActionSource::Scheduler:
        return QStringLiteral("scheduler");
    case ActionSource::Gpi:
        return QStringLiteral("GPI");
    case ActionSource::Tool:
        return QStringLiteral("tool");
    case ActionSource::Api:
        return QStringLiteral("api");
    }
    return {};
}

} // namespace hdv

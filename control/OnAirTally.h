#pragma once

#include "link/ConfirmedState.h"

#include <QString>
#include <optional>

namespace hdv {

/// What the on-air tally shows: only what the device confirmed. ON AIR needs TAKE confirmed on; a TAKE
/// sent and not yet reported is pending; a link that is closed or silent makes it unknown.
struct OnAirTally {
    enum class State { OnAir, OffAir, Pending, Unknown };
    State state = State::Unknown;
    /// The slot the device confirmed, when it did (on air: the logo on air).
    std::optional<int> slot;
    /// "ON AIR", "OFF AIR", "TAKE sent…", "UNKNOWN: no link", or "UNKNOWN" while the device is heard from
    /// but has not reported TAKE yet.
    QString headline;

    static OnAirTally Of(const ConfirmedState& device);
};

} // namespace hdv

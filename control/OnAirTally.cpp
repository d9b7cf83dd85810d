/*
 * Builds the on-air tally from the device's confirmed state. The confirmation of the TAKE reading
 * picks the state, and only a confirmed TAKE asks confirmedOnAir() whether it is ON AIR or OFF
 * AIR. The slot is set from the confirmed slot number in every state.
 */
#include "control/OnAirTally.h"

namespace hdv {

OnAirTally OnAirTally::Of(const ConfirmedState& device) {
    OnAirTally tally;
    tally.slot = device.confirmedNumber(DeviceValue::Slot);
    const DeviceReading& take = device.reading(DeviceValue::Take);
    switch (take.confirmation) {
    case Confirmation::Confirmed:
        tally.state = device.confirmedOnAir() ? State::OnAir : State::OffAir;
        tally.headline = tally.state == State::OnAir ? QStringLiteral("ON AIR") : QStringLiteral("OFF AIR");
        break;
    case Confirmation::Pending:
        tally.state = State::Pending;
        tally.headline = QStringLiteral("TAKE sent\u2026");
        break;
    case Confirmation::Unknown:
        tally.state = State::Unknown;
        tally.headline = device.linkHeard() ? QStringLiteral("UNKNOWN") : QStringLiteral("UNKNOWN: no link");
        break;
    }
    return tally;
}

} // namespace hdv

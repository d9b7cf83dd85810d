/*
 * Turns each reply line into signals: the raw line is emitted first, then a recognised event is
 * announced through its own typed signal and afterwards through received(). Events the program
 * makes itself enter at publish and reach subscribers the same way as parsed ones.
 */
#include "link/DeviceEvents.h"

#include "link/ReplyParser.h"

namespace hdv {

void DeviceEvents::ParseReply(const QByteArray& line) {
    Q_EMIT lineReceived(line);
    if (const std::optional<DeviceEvent> event = ParseReplyLine(line))
        publish(*event);
}

void DeviceEvents::publish(const DeviceEvent& event) {
    struct Announce {
        DeviceEvents& self;
        void operator()(const HdModelNamed&) { Q_EMIT self.hdModelNamed(); }
        void operator()(const Identity& identity) { Q_EMIT self.identified(identity); }
        void operator()(const ClockReport& report) { Q_EMIT self.clockReported(report); }
        void operator()(const SyncReport&) { Q_EMIT self.syncReported(); }
        void operator()(const Erased&) { Q_EMIT self.erased(); }
        void operator()(const TransferFailed&) { Q_EMIT self.transferFailed(); }
        void operator()(const ImageStored&) { Q_EMIT self.imageStored(); }
        void operator()(const TimingStored&) { Q_EMIT self.timingStored(); }
        void operator()(const ClockSet&) { Q_EMIT self.clockSet(); }
        void operator()(const SettingsReport& report) { Q_EMIT self.settingsReported(report); }
    };
    // std::visit needs a callable for every DeviceEvent alternative, so a new alternative without
    // a matching overload here fails to compile instead of being dropped.
    std::visit(Announce{*this}, event);
    Q_EMIT received(event);
}

} // namespace hdv

#pragma once

#include <QByteArray>
#include <array>
#include <optional>
#include <variant>

namespace hdv {

// What one reply line of the device says, as a value. The parser yields at most one event per line.

/// The device's banner names the HD model ("RORU").
struct HdModelNamed {};
/// The HD model's identification ("DO001D"); firmware runs from the marker to the line's end, without the
/// line's last byte.
struct Identity {
    QByteArray firmware;
};
/// The device's time report ("Time="); timeText is the text from "Time" up to "FOT", none without "FOT".
struct ClockReport {
    std::optional<QByteArray> timeText;
    /// The whole line: the clock check also reads the field count after "FOT".
    QByteArray line;
};
/// The device's sync report: a line with both "FOT" and "PPS".
struct SyncReport {};
/// The selected image was erased ("BGERA").
struct Erased {};
/// A file transfer failed on the device's side ("BGERR").
struct TransferFailed {};
/// A downloaded image was stored ("BGPGM").
struct ImageStored {};
/// The timing table was stored ("BGTIM").
struct TimingStored {};
/// The device's clock was set ("BGCLK").
struct ClockSet {};

/// The settings reply ("Logo" and comma-terminated numbers). Fields are given in order up to the first one
/// that has no comma after it or is not a number; only a report with all eight is complete.
struct SettingsReport {
    enum Field { Slot, Intensity, Fade, Mix, Horizontal, Vertical, Take, VideoMode, kFieldCount };

    std::array<double, kFieldCount> values{};
    int fieldCount = 0;
    /// The mix field as it was sent (the panel shows it trimmed).
    QByteArray mixText;

    bool has(Field field) const { return field < fieldCount; }
    std::optional<double> value(Field field) const {
        return has(field) ? std::optional<double>(values[field]) : std::nullopt;
    }
    bool complete() const { return fieldCount == kFieldCount; }
};

using DeviceEvent = std::variant<HdModelNamed, Identity, ClockReport, SyncReport, Erased, TransferFailed,
                                 ImageStored, TimingStored, ClockSet, SettingsReport>;

/// Whether the reply counter counts this event: every task reply and a complete settings report; the
/// identifications are not counted.
bool isCounted(const DeviceEvent& event);

} // namespace hdv

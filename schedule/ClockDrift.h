#pragma once

#include "core/form/Controls.h"
#include "core/settings/Settings.h"
#include "core/state/SharedState.h"
#include "core/time/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <functional>
#include <optional>

namespace hdv {

/// The device's clock against the PC's, from one "Time=" reply of the status poll.
struct ClockDriftReport {
    QString deviceText;       // the time as the device wrote it, "14:30:07"
    double deviceSeconds = 0; // since midnight, with the reply's field count as the fraction when given
    QDateTime pc;             // the PC's time when the reply was read
    int offsetSeconds = 0;    // the logo clock offset the device's time was set with
    /// The device's time less the PC's time less the offset, negative when the device is slow; within
    /// half a day either way, as the reply names no date. Rounded to a tenth of a second.
    double driftSeconds = 0;
};

/// The time text of a "Time=" reply, or nothing when it does not read as a time of day: "Time=H:MM:SS",
/// optionally followed by "FOT n PPS r", the field within the second and the fields per second.
std::optional<ClockDriftReport> ReadClockReply(const QByteArray& line, const QDateTime& pc,
                                               int offsetSeconds);

/// Watches the device's clock through the status poll: shows the drift next to the PC's clock, and warns
/// once when it goes beyond the limit (setting "ClockDriftWarn", seconds, default 2), again only after it
/// has come back within.
class ClockDriftMonitor {
public:
    ClockDriftMonitor(const SharedState& state, Settings& settings, const Clock& clock, Label& lblClockDrift,
                      std::function<void(const QString& text)> note);

    /// A "Time=" line of the device.
    void clockReplyReceived(const QByteArray& line);
    /// The last readable report, and how many there have been.
    const std::optional<ClockDriftReport>& last() const { return m_last; }
    int reports() const { return m_reports; }
    /// The limit in seconds, as stored.
    double limitSeconds();

    static QString DriftText(double seconds);
    /// The PC's time and the device's beside it, for a live line: the device's clock runs on from its last
    /// report with the drift it showed then ("PC 14:02:31 · device 14:02:29, 2.0 s slow, reported 40 s
    /// ago"); "device not reported yet" before any report.
    static QString Comparison(const QDateTime& now, const std::optional<ClockDriftReport>& last);

private:
    const SharedState& m_state;
    Settings& m_settings;
    const Clock& m_clock;
    Label& m_label;
    std::function<void(const QString&)> m_note;
    Colour m_normalColour;
    std::optional<ClockDriftReport> m_last;
    int m_reports = 0;
    bool m_warned = false;
};

} // namespace hdv

#pragma once

#include "core/time/Clock.h"
#include "link/DeviceEvent.h"
#include "link/LinkState.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <array>
#include <chrono>
#include <functional>

namespace hdv {

class DeviceEvents;
class LinkSession;

/// A value the device reports about itself.
enum class DeviceValue { Take, Slot, Intensity, Fade, Mix, Horizontal, Vertical, VideoMode, Firmware, Clock };
inline constexpr int kDeviceValueCount = 10;

/// How far a value can be trusted.
enum class Confirmation {
    Unknown,   // never reported, or the link has closed or fallen silent since the last report
    Pending,   // a command that changes it went out, and the device has not reported the new value yet
    Confirmed, // the device reported it and the link has held since
};

/// One value as the program knows it. The last reported value and its time stay when the value becomes
/// unknown, so that a stale value can still be shown, marked as such.
struct DeviceReading {
    Confirmation confirmation = Confirmation::Unknown;
    /// The device's own figure (settings report fields as numbers, but the mix as the text it was sent
    /// in; firmware and clock as text); null when the device never reported it.
    QVariant value;
    /// When the device last reported it; null when never.
    QDateTime confirmedAt;
    /// While pending: when the command went out.
    QDateTime requestedAt;

    bool everReported() const { return value.isValid(); }
    bool confirmed() const { return confirmation == Confirmation::Confirmed; }
};

/// How a change the program asked for ended.
struct ChangeOutcome {
    enum class Result {
        Confirmed,    // the device reported the value asked for
        Differs,      // the device reported, but another value than the one asked for
        NotConfirmed, // no report of the value came in time
        NoLink,       // the link closed or fell silent before the device reported
        Superseded,   // another change of the same value went out before the device reported this one
    };
    DeviceValue value = DeviceValue::Take;
    Result result = Result::NotConfirmed;
    /// The device's figure when it reported one after the command.
    QVariant reported;
    /// From the command to the outcome.
    std::chrono::milliseconds elapsed{0};
    std::chrono::milliseconds within{0};
};

/// What the device has confirmed about itself: every value it reports, with the time of its last report
/// and whether it can still be trusted. The one place that holds the device's state: the panel's mirror,
/// the status bar, the on-air tally and the tool read it here.
///
/// Reports come from the device's events; a value becomes unknown when the link closes or falls silent
/// (whatever the device holds may change unseen) and stays so until the device reports it again. A value is
/// pending from expect() until a report shows the value asked for, the time given runs out, or the link goes.
class ConfirmedState : public QObject {
    Q_OBJECT
public:
    ConfirmedState(DeviceEvents& events, const LinkSession& link, const Clock& clock,
                   QObject* parent = nullptr);

    const DeviceReading& reading(DeviceValue value) const { return m_readings[index(value)]; }
    /// The reported figure as a whole number, when the value is confirmed.
    std::optional<int> confirmedNumber(DeviceValue value) const;
    /// Whether the device confirmed TAKE on (false also when unknown or pending).
    bool confirmedOnAir() const;

    /// A test of a reported figure: true when it is the value asked for.
    using Accepts = std::function<bool(const QVariant& reported)>;
    /// A command that changes the value went out. The value is pending until a report passes the test (any
    /// report, without one), the time runs out, or the link goes; then outcome() is emitted. A second
    /// expectation of the same value replaces the first, which ends as superseded.
    void expect(DeviceValue value, Accepts accepts, std::chrono::milliseconds within);
    /// Ends the value's expectation, if there is one, as superseded by a new command.
    void supersede(DeviceValue value);
    /// Ends every expectation whose time has run out; the composition calls it on its tick.
    void tick();

    /// Whether the device can be heard from now: a port is open and the device has not fallen silent.
    bool linkHeard() const { return linkAlive(); }

    /// Seconds since the value was last reported, or -1 when never.
    qint64 ageSeconds(DeviceValue value) const;
    /// The clock the report times are read from.
    const Clock& clock() const { return m_clock; }

    /// "TAKE", "logo", "video mode".
    static QString Name(DeviceValue value);
    /// "take", "slot", "videoMode": the value's member name in machine-readable reports.
    static QString Key(DeviceValue value);

Q_SIGNALS:
    /// Something changed: a value, its confirmation, or an expectation ended.
    void changed();
    /// The device reported these values (a settings report, its identity, its clock), in report order.
    void reported(const QList<hdv::DeviceValue>& values);
    /// A change asked for with expect() ended.
    void outcome(const hdv::ChangeOutcome& outcome);

private:
    struct Expectation {
        bool active = false;
        Accepts accepts;
        QDateTime deadline;
        std::chrono::milliseconds within{0};
        /// The device reported the value after the command (with another figure than asked for).
        bool reportedSince = false;
    };

    static std::size_t index(DeviceValue value) { return std::size_t(value); }
    void settingsReported(const SettingsReport& report);
    void report(DeviceValue value, const QVariant& figure);
    void linkChanged(LinkState state);
    void forgetAll();
    void finish(DeviceValue value, ChangeOutcome::Result result);
    bool linkAlive() const;

    const LinkSession& m_link;
    const Clock& m_clock;
    std::array<DeviceReading, kDeviceValueCount> m_readings{};
    std::array<Expectation, kDeviceValueCount> m_expected{};
};

} // namespace hdv

Q_DECLARE_METATYPE(hdv::DeviceValue)
Q_DECLARE_METATYPE(hdv::ChangeOutcome)

#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <cstdint>
#include <optional>
#include <vector>

namespace hdv {

/// The wall clock of one time zone around a stretch of real time, read in both directions. Readings are
/// "naive" seconds: the wall date and time counted as if they were UTC, so that a day is always 86400 of
/// them; instants are seconds since the epoch.
///
/// Where the zone skips readings (the spring change) a reading maps to the end of the gap; where it shows
/// readings twice (the autumn change) a reading maps to its first occurrence. Both rules keep the map
/// from readings to instants monotone, which is what lets the scheduler act once per reading.
class LocalClock {
public:
    /// The zone's offsets from `fromInstant` to `toInstant`; readings and instants outside that stretch use
    /// the nearest offset known.
    LocalClock(const QTimeZone& zone, std::int64_t fromInstant, std::int64_t toInstant);
    /// The zone of a clock reading: its own zone, or the system's for local time.
    static QTimeZone zoneOf(const QDateTime& reading);
    /// The reading is local time, so its zone is whatever the system's zone is when asked.
    static bool followsSystemZone(const QDateTime& reading);

    /// The wall reading at an instant.
    std::int64_t readingAt(std::int64_t instant) const;
    /// The first instant at which the clock reads `reading` or later: for a reading the clock skips, the end
    /// of the gap.
    std::int64_t firstInstantAt(std::int64_t reading) const;
    /// As firstInstantAt, but a reading the clock skips falls as far after the change as it lies after the
    /// gap's start, as if the clock had not been changed: an end in the gap keeps the length up to it.
    std::int64_t firstInstantKeepingLength(std::int64_t reading) const;
    /// The highest reading the clock has shown up to and including `instant`. It differs from readingAt only
    /// while the clock shows a repeated hour a second time: it then stays at the end of that hour less one
    /// second.
    std::int64_t highestReadingBy(std::int64_t instant) const;

    /// The naive reading of a date's midnight.
    static std::int64_t midnightReading(const QDate& date);
    static QDate dateOfReading(std::int64_t reading);

private:
    struct Span {
        std::int64_t from; // first instant of the span; the first span reaches back without limit
        int offset;        // seconds east of UTC
    };
    std::int64_t instantOf(std::int64_t reading, bool keepLength) const;

    std::vector<Span> m_spans;
};

/// A LocalClock kept between evaluations that come twice a second: built again only when an instant
/// leaves the stretch it covers or the zone changes. The zone of local time is looked up again at most
/// once a minute of the instants asked for.
class LocalClockCache {
public:
    /// The clock of the reading's zone, covering at least a day either side of `instant`.
    const LocalClock& around(const QDateTime& reading, std::int64_t instant);

private:
    std::optional<LocalClock> m_clock;
    QTimeZone m_zone;
    bool m_followsSystemZone = false;
    std::int64_t m_zoneLookedUp = 0;
    std::int64_t m_from = 0;
    std::int64_t m_to = 0;
};

} // namespace hdv

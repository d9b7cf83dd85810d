/*
 * Converts between instants, counted in seconds since the Unix epoch, and readings of a zone's
 * wall clock, where a reading is the instant plus the offset in force. The constructor lays out
 * spans of constant offset over a window. readingAt looks a span up by binary search, and
 * instantOf inverts the mapping, resolving gaps and repeated readings. LocalClockCache keeps one
 * clock for a week on either side of the instant.
 */
#include "schedule/LocalClock.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace hdv {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Julian day number of the Unix epoch's date.
constexpr std::int64_t kUnixEpochJulianDay = 2440588;
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// Rounds toward minus infinity for a positive divisor: floorDivide(-1, 86400) is -1, so a reading
// one second before the epoch falls on the previous day.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

QDateTime utcInstant(std::int64_t instant) {
    return QDateTime::fromSecsSinceEpoch(instant, QTimeZone::utc());
}

} // namespace

// Without a valid zone, every reading equals its instant. The offset at fromInstant covers all
// earlier instants as well.
LocalClock::LocalClock(const QTimeZone& zone, std::int64_t fromInstant, std::int64_t toInstant) {
    if (!zone.isValid()) {
        m_spans.push_back({std::numeric_limits<std::int64_t>::min(), 0});
        return;
    }
    m_spans.push_back(
        {std::numeric_limits<std::int64_t>::min(), zone.offsetFromUtc(utcInstant(fromInstant))});
    for (const QTimeZone::OffsetData& change :
         zone.transitions(utcInstant(fromInstant), utcInstant(toInstant))) {
        const std::int64_t at = change.atUtc.toSecsSinceEpoch();
        // Only later transitions that change the offset open a span, so span starts rise strictly
        // and neighbouring spans differ in offset.
        if (at <= m_spans.back().from)
            continue;
        if (change.offsetFromUtc != m_spans.back().offset)
            m_spans.push_back({at, change.offsetFromUtc});
    }
}

QTimeZone LocalClock::zoneOf(const QDateTime& reading) {
    // Local time stands for the system's zone, which honours the TZ variable.
    return followsSystemZone(reading) ? QTimeZone::systemTimeZone() : reading.timeZone();
}

bool LocalClock::followsSystemZone(const QDateTime& reading) {
    return reading.timeSpec() == Qt::LocalTime;
}

std::int64_t LocalClock::readingAt(std::int64_t instant) const {
    // The first span starts at the lowest int64, so there is always a span before the upper bound.
    auto span = std::upper_bound(m_spans.begin(), m_spans.end(), instant,
                                 [](std::int64_t at, const Span& s) { return at < s.from; });
    return instant + std::prev(span)->offset;
}

std::int64_t LocalClock::firstInstantAt(std::int64_t reading) const {
    return instantOf(reading, false);
}

std::int64_t LocalClock::firstInstantKeepingLength(std::int64_t reading) const {
    return instantOf(reading, true);
}

// Spans are tried in order, so a reading that occurs twice after the clock goes back gives its
// earlier instant. Example: if the offset 3600 becomes 7200 at T, readings T + 3600 to T + 7199
// never occur; for such a reading, keepLength subtracts the old offset, landing past T, and
// otherwise T is returned.
std::int64_t LocalClock::instantOf(std::int64_t reading, bool keepLength) const {
    for (std::size_t i = 0; i < m_spans.size(); ++i) {
        const Span& span = m_spans[i];
        const std::int64_t end = i + 1 < m_spans.size() ? m_spans[i + 1].from : kNoLimit;
        if (end != kNoLimit && end - 1 + span.offset < reading)
            continue;
        if (i == 0 || reading - span.offset >= span.from)
            return reading - span.offset;
        // The span begins with a gap in the readings, and this reading lies in it.
        return keepLength ? reading - m_spans[i - 1].offset : span.from;
    }
    return reading - m_spans.back().offset;
}

std::int64_t LocalClock::highestReadingBy(std::int64_t instant) const {
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < m_spans.size() && (i == 0 || m_spans[i].from <= instant); ++i) {
        const std::int64_t end = i + 1 < m_spans.size() ? m_spans[i + 1].from : kNoLimit;
        // After the clock goes back, an earlier span can hold the highest reading. If 7200 becomes
        // 3600 at T, then for instant T + 10 the old span gives T + 7199 and the new one only T +
        // 3610.
        highest = std::max(highest, std::min(end - 1, instant) + m_spans[i].offset);
    }
    return highest;
}

std::int64_t LocalClock::midnightReading(const QDate& date) {
    return (date.toJulianDay() - kUnixEpochJulianDay) * kSecondsPerDay;
}

QDate LocalClock::dateOfReading(std::int64_t reading) {
    return QDate::fromJulianDay(floorDivide(reading, kSecondsPerDay) + kUnixEpochJulianDay);
}

const LocalClock& LocalClockCache::around(const QDateTime& reading, std::int64_t instant) {
    constexpr std::int64_t kZoneLookUpSeconds = 60;
    constexpr std::int64_t kMargin = kSecondsPerDay;
    constexpr std::int64_t kReach = 7 * kSecondsPerDay;
    const bool systemZone = LocalClock::followsSystemZone(reading);
    // The clock is rebuilt when the instant comes within a day of either edge of its window, or
    // when the kind of zone changes.
    bool rebuild = !m_clock || systemZone != m_followsSystemZone || instant - kMargin < m_from ||
                   instant + kMargin > m_to;
    // A reading's own zone costs nothing to ask; the system's is looked up at most once a minute.
    if (!systemZone || rebuild || std::abs(instant - m_zoneLookedUp) >= kZoneLookUpSeconds) {
        const QTimeZone zone = LocalClock::zoneOf(reading);
        if (systemZone)
            m_zoneLookedUp = instant;
        rebuild = rebuild || zone != m_zone;
        m_zone = zone;
    }
    if (rebuild) {
        m_followsSystemZone = systemZone;
        m_from = instant - kReach;
        m_to = instant + kReach;
        m_clock.emplace(m_zone, m_from, m_to);
    }
    return *m_clock;
}

} // namespace hdv

#include "schedule/ScheduleTime.h"

#include <algorithm>
#include <cstdlib>

namespace hdv {
namespace {

constexpr std::int64_t kStepSeconds = 15;
constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t cycleSeconds(const ScheduleEntry& entry) {
    // A negative Repeat cycles like its magnitude, as the take scheduler has always read it.
    return std::abs(std::int64_t(entry.Repeat)) * kStepSeconds;
}

/// Windows never run past midnight.
std::int64_t windowEnd(const ScheduleEntry& entry) {
    return std::min(std::int64_t(entry.End) * kStepSeconds, kSecondsPerDay);
}

} // namespace

ScheduleTime::Point ScheduleTime::pointAt(std::int64_t instant) const {
    Point point;
    const std::int64_t reading = m_clock.highestReadingBy(instant);
    point.date = LocalClock::dateOfReading(reading);
    point.day = point.date.dayOfWeek() % 7; // Qt counts Monday 1 .. Sunday 7
    point.seconds = reading - LocalClock::midnightReading(point.date);
    point.instant = instant;
    return point;
}

std::int64_t ScheduleTime::windowEndInstant(const ScheduleEntry& entry, std::int64_t midnight) const {
    return m_clock.firstInstantKeepingLength(midnight + windowEnd(entry));
}

OnPhase ScheduleTime::phaseFrom(const ScheduleEntry& entry, std::int64_t midnight, std::int64_t start) const {
    const std::int64_t begins = m_clock.firstInstantAt(midnight + start);
    OnPhase phase;
    phase.from = std::max(begins, m_clock.firstInstantAt(midnight));
    phase.to = std::min(begins + std::int64_t(entry.TOn) * kStepSeconds, windowEndInstant(entry, midnight));
    return phase;
}

bool ScheduleTime::inWindow(const ScheduleEntry& entry, const Point& point) const {
    return point.seconds >= std::int64_t(entry.Start) * kStepSeconds &&
           point.instant < windowEndInstant(entry, LocalClock::midnightReading(point.date));
}

bool ScheduleTime::onPhase(const ScheduleEntry& entry, const Point& point) const {
    const std::int64_t cycle = cycleSeconds(entry);
    const std::int64_t first = std::int64_t(entry.Start) * kStepSeconds;
    // Cycles start inside the window only; past a skipped end the clock already reads beyond it.
    const std::int64_t reached = std::min(point.seconds, windowEnd(entry) - 1);
    if (cycle == 0 || reached < first)
        return false;
    // The latest cycle start so far has the latest end, so it alone decides.
    const std::int64_t start = first + (reached - first) / cycle * cycle;
    const OnPhase phase = phaseFrom(entry, LocalClock::midnightReading(point.date), start);
    return point.instant >= phase.from && point.instant < phase.to;
}

std::vector<OnPhase> ScheduleTime::onPhases(const ScheduleEntry& entry, const QDate& date) const {
    std::vector<OnPhase> phases;
    const std::int64_t cycle = cycleSeconds(entry);
    if (!entry.eligibleOn(date.dayOfWeek() % 7) || cycle == 0)
        return phases;
    const std::int64_t midnight = LocalClock::midnightReading(date);
    const std::int64_t first = std::int64_t(entry.Start) * kStepSeconds;
    const std::int64_t end = windowEnd(entry);
    // Cycles that began before midnight matter only from the last one that can still reach into the day.
    std::int64_t start = first;
    if (first < 0)
        start = first + std::max<std::int64_t>(0, -first / cycle - 1) * cycle;
    for (; start < end && start < kSecondsPerDay; start += cycle) {
        const OnPhase phase = phaseFrom(entry, midnight, start);
        if (phase.to > phase.from)
            phases.push_back(phase);
    }
    return phases;
}

} // namespace hdv

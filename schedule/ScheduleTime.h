#pragma once

#include "schedule/LocalClock.h"
#include "schedule/ScheduleTable.h"

#include <cstdint>
#include <vector>

namespace hdv {

/// A stretch of real time, [from, to) in seconds since the epoch.
struct OnPhase {
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool operator==(const OnPhase&) const = default;
};

/// How the table's times of day fall on the real time line. On an ordinary day this is the wall clock as
/// it stands. On the days the clock changes, cycles stay counted in wall time, but each on-phase is placed
/// where its start reading first occurs (a start the clock skips begins when the gap ends) and lasts its
/// T-ON in real time, cut at the first occurrence of the window's end. So an on-phase in the skipped hour
/// still happens, and one in the repeated hour happens once.
class ScheduleTime {
public:
    explicit ScheduleTime(const LocalClock& clock) : m_clock(clock) {}

    /// The day (0 = Sunday) and the time of day the table is evaluated at for an instant: the highest
    /// reading the clock has shown by then, so a repeated hour is not lived twice.
    struct Point {
        QDate date;
        int day = 0;
        std::int64_t seconds = 0;
        std::int64_t instant = 0;
    };
    Point pointAt(std::int64_t instant) const;
    /// The point lies in the entry's window: at or after its start, before the first occurrence of its end
    /// (an end the clock skips keeps the window's length). The day flags are the caller's test.
    bool inWindow(const ScheduleEntry& entry, const Point& point) const;
    /// The point lies in one of the entry's on-phases (which lie in its window).
    bool onPhase(const ScheduleEntry& entry, const Point& point) const;
    /// Every on-phase of an entry on a date whose day flag is set, in order, not merged.
    std::vector<OnPhase> onPhases(const ScheduleEntry& entry, const QDate& date) const;

private:
    /// The on-phase that starts at `start` seconds after the date's midnight.
    OnPhase phaseFrom(const ScheduleEntry& entry, std::int64_t midnight, std::int64_t start) const;
    std::int64_t windowEndInstant(const ScheduleEntry& entry, std::int64_t midnight) const;

    const LocalClock& m_clock;
};

} // namespace hdv

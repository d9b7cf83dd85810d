#include "schedule/ScheduleForecast.h"

#include "schedule/LocalClock.h"
#include "schedule/ScheduleTime.h"

#include <algorithm>
#include <tuple>

namespace hdv {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
/// A week and a day show every entry that ever runs; a table that sends nothing in two years never will.
constexpr int kFirstHorizonDays = 8;
constexpr int kLastHorizonDays = 2 * 366;

struct Event {
    std::int64_t instant; // on the scheduler's clock (the PC's plus the sync adjustment)
    int entry;
    bool on;
};

/// Each entry's on-phases on the dates [first, first + days), in order, merged where one begins as the one
/// before ends: the take stays on from one into the next. Instants on the scheduler's clock.
std::array<std::vector<OnPhase>, ScheduleTable::kEntries>
mergedOnPhases(const ScheduleTable& table, const ScheduleTime& time, const QDate& first, int days) {
    std::array<std::vector<OnPhase>, ScheduleTable::kEntries> result;
    for (int i = 0; i < ScheduleTable::kEntries; ++i) {
        std::vector<OnPhase> phases;
        for (int d = 0; d < days; ++d) {
            const std::vector<OnPhase> day = time.onPhases(table[i], first.addDays(d));
            phases.insert(phases.end(), day.begin(), day.end());
        }
        std::sort(phases.begin(), phases.end(), [](const OnPhase& a, const OnPhase& b) {
            return std::tie(a.from, a.to) < std::tie(b.from, b.to);
        });
        std::vector<OnPhase>& merged = result[std::size_t(i)];
        for (const OnPhase& phase : phases) {
            if (!merged.empty() && phase.from <= merged.back().to)
                merged.back().to = std::max(merged.back().to, phase.to);
            else
                merged.push_back(phase);
        }
    }
    return result;
}

/// Every event of the table on the dates [first, first + days), merged per entry, in order.
std::vector<Event> eventsOver(const ScheduleTable& table, const ScheduleTime& time, const QDate& first,
                              int days) {
    std::vector<Event> events;
    const auto phases = mergedOnPhases(table, time, first, days);
    for (int i = 0; i < ScheduleTable::kEntries; ++i) {
        for (const OnPhase& phase : phases[std::size_t(i)]) {
            events.push_back({phase.from, i, true});
            events.push_back({phase.to, i, false});
        }
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return std::tie(a.instant, a.entry) < std::tie(b.instant, b.entry);
    });
    return events;
}

} // namespace

std::vector<ScheduledTake> NextScheduledTakes(const ScheduleTable& table, std::int32_t syncAdjust,
                                              const QTimeZone& zone, const QDateTime& from, int count) {
    std::vector<ScheduledTake> takes;
    if (count <= 0)
        return takes;
    // Scheduler time runs ahead of the PC's by the sync adjustment; a partial second counts as passed.
    const std::int64_t fromMs = from.toMSecsSinceEpoch() + std::int64_t(syncAdjust) * 1000;
    const std::int64_t start = fromMs / 1000 + (fromMs % 1000 > 0 ? 1 : 0);
    for (int days = kFirstHorizonDays;; days *= 2) {
        const LocalClock clock(zone, start - 2 * kSecondsPerDay, start + (days + 2) * kSecondsPerDay);
        const ScheduleTime time(clock);
        // From the day before, so that a take in progress is known to be on.
        const QDate first = LocalClock::dateOfReading(clock.readingAt(start)).addDays(-1);
        const std::int64_t horizon = clock.firstInstantAt(LocalClock::midnightReading(first.addDays(days)));
        takes.clear();
        for (const Event& event : eventsOver(table, time, first, days)) {
            // An end at the horizon may run on into the next day, which was not looked at.
            if (event.instant < start || event.instant >= horizon)
                continue;
            const QDateTime when = QDateTime::fromSecsSinceEpoch(event.instant - syncAdjust, zone);
            takes.push_back({when, event.entry, table[event.entry].Logo, event.on});
            if (int(takes.size()) == count)
                return takes;
        }
        if (takes.empty() && days >= kFirstHorizonDays * 2)
            return takes;
        if (days >= kLastHorizonDays)
            return takes;
    }
}

EntryOnPhases ScheduledOnPhases(const ScheduleTable& table, std::int32_t syncAdjust, const QTimeZone& zone,
                                std::int64_t from, std::int64_t to) {
    EntryOnPhases result;
    if (to <= from)
        return result;
    // The scheduler's clock runs ahead of the PC's by the sync adjustment; a day either side catches the
    // phases that the adjustment or a merge carries across the edges.
    const std::int64_t start = from + syncAdjust;
    const std::int64_t end = to + syncAdjust;
    const LocalClock clock(zone, start - 3 * kSecondsPerDay, end + 3 * kSecondsPerDay);
    const ScheduleTime time(clock);
    const QDate first = LocalClock::dateOfReading(clock.readingAt(start)).addDays(-1);
    const QDate last = LocalClock::dateOfReading(clock.readingAt(end)).addDays(1);
    const auto phases = mergedOnPhases(table, time, first, int(first.daysTo(last)) + 1);
    for (std::size_t i = 0; i < result.size(); ++i) {
        for (const OnPhase& phase : phases[i]) {
            const OnPhase shifted{std::max(phase.from - syncAdjust, from),
                                  std::min(phase.to - syncAdjust, to)};
            if (shifted.from < shifted.to)
                result[i].push_back(shifted);
        }
    }
    return result;
}

} // namespace hdv

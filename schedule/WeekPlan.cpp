/*
 * Builds the week the picture shows. WeekPlanner::plan keeps one WeekPlan and rebuilds its clock
 * and bounds when the week, sync adjustment or zone changes. It recomputes an entry's on-phases
 * only when that entry's fields differ from the key stored last time.
 */
#include "schedule/WeekPlan.h"

namespace hdv {
namespace {

constexpr std::int64_t kDay = 86400;

} // namespace

std::int64_t WeekPlan::wallSeconds(std::int64_t instant) const {
    return clock->readingAt(instant) - LocalClock::midnightReading(sunday);
}

QDate SundayOfWeek(const QDate& date) {
    // A Wednesday (3) goes back three days; a Sunday (7 % 7 = 0) is the start of its own week.
    return date.addDays(-(date.dayOfWeek() % 7)); // Qt counts Monday 1 .. Sunday 7
}

const WeekPlan& WeekPlanner::plan(const ScheduleTable& table, std::int32_t syncAdjust, const QTimeZone& zone,
                                  const QDate& dayOfWeek) {
    const QDate sunday = SundayOfWeek(dayOfWeek);
    if (sunday != m_plan.sunday || syncAdjust != m_plan.syncAdjust || zone.id() != m_zone || !m_plan.clock) {
        // Clearing every key forces each entry to be recomputed, which is why the keys need not
        // hold the adjustment or the zone.
        m_keys.fill(std::nullopt);
        m_plan.sunday = sunday;
        m_plan.syncAdjust = syncAdjust;
        m_zone = zone.id();
        const std::int64_t around = QDateTime(sunday, QTime(0, 0), zone).toSecsSinceEpoch();
        m_plan.clock.emplace(zone, around - 3 * kDay, around + 10 * kDay);
        m_plan.from = m_plan.clock->firstInstantAt(LocalClock::midnightReading(sunday));
        m_plan.to = m_plan.clock->firstInstantAt(LocalClock::midnightReading(sunday.addDays(7)));
    }
    for (int i = 0; i < ScheduleTable::kEntries; ++i) {
        const ScheduleEntry& entry = table[i];
        const EntryKey key{entry.Start, entry.End, entry.TOn, entry.Repeat, entry.Logo, entry.dayMask()};
        if (m_keys[std::size_t(i)] == key)
            continue;
        // An entry's phases depend on its own fields alone.
        ScheduleTable alone;
        alone[0] = entry;
        m_plan.phases[std::size_t(i)] =
            std::move(ScheduledOnPhases(alone, syncAdjust, zone, m_plan.from, m_plan.to)[0]);
        m_plan.logos[std::size_t(i)] = entry.Logo;
        m_keys[std::size_t(i)] = key;
    }
    // The conflicts are rescanned on every call, unlike the phases.
    m_plan.conflicts = ConflictSpans(table);
    return m_plan;
}

} // namespace hdv

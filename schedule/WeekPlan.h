#pragma once

#include "schedule/ConflictScan.h"
#include "schedule/LocalClock.h"
#include "schedule/ScheduleForecast.h"

#include <QDate>
#include <QTimeZone>
#include <array>
#include <optional>

namespace hdv {

/// One week of the schedule, Sunday to Saturday on the PC's clock, as the week picture shows it: each
/// entry's on-phases as the PC scheduler acts on them (sync adjustment included) and the conflicts of the
/// editor's scan.
struct WeekPlan {
    QDate sunday;
    /// The week's first and last instant (exclusive) on the PC's clock.
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::int32_t syncAdjust = 0;
    EntryOnPhases phases;
    std::array<std::int32_t, ScheduleTable::kEntries> logos{};
    std::vector<ConflictSpan> conflicts;
    /// The zone's clock around the week, to place instants on the days' 24 hours.
    std::optional<LocalClock> clock;

    /// Seconds of wall time since the week's first midnight at an instant.
    std::int64_t wallSeconds(std::int64_t instant) const;
    /// The entry has an on-phase in the week.
    bool shows(int entry) const { return !phases[std::size_t(entry)].empty(); }
};

/// The Sunday that starts the week of a date.
QDate SundayOfWeek(const QDate& date);

/// Builds week plans for a table that changes one entry at a time, as it does while a slider moves: the
/// on-phases of entries whose fields did not change are kept.
class WeekPlanner {
public:
    const WeekPlan& plan(const ScheduleTable& table, std::int32_t syncAdjust, const QTimeZone& zone,
                         const QDate& dayOfWeek);

private:
    struct EntryKey {
        std::int32_t start, end, tOn, repeat, logo, days;
        bool operator==(const EntryKey&) const = default;
    };
    WeekPlan m_plan;
    QByteArray m_zone;
    std::array<std::optional<EntryKey>, ScheduleTable::kEntries> m_keys;
};

} // namespace hdv

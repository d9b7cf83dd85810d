#pragma once

#include "schedule/ScheduleTable.h"
#include "schedule/ScheduleTime.h"

#include <QDateTime>
#include <QTimeZone>
#include <array>
#include <vector>

namespace hdv {

/// One TAKE command the PC-side scheduler sends for an entry.
struct ScheduledTake {
    QDateTime time; // on the PC's clock, in its zone
    int entry = 0;  // 0..19
    int logo = 0;
    bool on = false;
    bool operator==(const ScheduledTake&) const = default;
};

/// The TAKE ON and TAKE OFF commands the PC-side scheduler would send from `from` on (at most `count`), if
/// the table and the sync adjustment stay as they are: each entry goes on where one of its on-phases
/// begins and off where it ends, on-phases that meet counting as one, on the days the clock changes as
/// well. The scheduler sends each command on its first take pass at or after the time given, within a
/// second; a take in progress at `from` appears with its end only.
std::vector<ScheduledTake> NextScheduledTakes(const ScheduleTable& table, std::int32_t syncAdjust,
                                              const QTimeZone& zone, const QDateTime& from, int count);

/// Each entry's on-phases in seconds since the epoch on the PC's clock, as the scheduler acts on them (the
/// phases NextScheduledTakes turns into TAKE ON and TAKE OFF), cut to [from, to).
using EntryOnPhases = std::array<std::vector<OnPhase>, ScheduleTable::kEntries>;
EntryOnPhases ScheduledOnPhases(const ScheduleTable& table, std::int32_t syncAdjust, const QTimeZone& zone,
                                std::int64_t from, std::int64_t to);

} // namespace hdv

#pragma once

#include "schedule/ScheduleTable.h"

#include <array>

namespace hdv {

/// Which entries are on together with another entry, per day of the week.
struct ConflictMarks {
    /// [entry][day], day 0 = Sunday .. 6 = Saturday; the editor paints day button 7 * entry + day.
    std::array<std::array<bool, 7>, ScheduleTable::kEntries> day{};

    /// The entry is marked on at least one day; the editor paints its logo field.
    bool logo(int entry) const;
    bool any() const;
    bool operator==(const ConflictMarks&) const = default;
};

/// The overlap rule of the editor: entries count as on for one step (15 s) longer than the scheduler keeps
/// them on, so on-phases that follow each other without a gap are reported; windows that merely touch are
/// not. Entries overlap whatever logo they name.
///
/// Computed from the on-intervals of each pair of entries, so the cost depends on the number of cycles
/// rather than on the seconds of a week.
ConflictMarks ScanForConflicts(const ScheduleTable& table);

/// The same marks by testing every entry at the middle of every 15-second step of every day (7 x 5760
/// samples). The reference that ScanForConflicts must agree with.
ConflictMarks ScanForConflictsBySampling(const ScheduleTable& table);

} // namespace hdv

#pragma once

#include "schedule/ScheduleTable.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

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

/// A stretch of one day in which two or more entries are on by the scan's rule, and who they are.
struct ConflictSpan {
    int day = 0;               // 0 = Sunday .. 6 = Saturday
    std::int32_t from = 0;     // seconds since midnight, a multiple of 15
    std::int32_t to = 0;       // exclusive
    std::uint32_t entries = 0; // bit i: entry i is on somewhere in the stretch
    bool operator==(const ConflictSpan&) const = default;
};

/// Where the scan finds its conflicts: the 15-second steps at whose middle two or more entries are on, joined
/// into stretches while the same entries take part. The entries and days they name are exactly the marks
/// of ScanForConflicts.
std::vector<ConflictSpan> ConflictSpans(const ScheduleTable& table);

/// The marks that a set of stretches amounts to.
ConflictMarks MarksOf(const std::vector<ConflictSpan>& spans);

/// The entries of a stretch's bit set, counted from 1, as a reader says them: "2", "2 and 4", "1, 3 and 7".
QString EntryNumbers(std::uint32_t entries);
/// One stretch in words: "Entries 2 and 4 overlap on Saturday 19:30-20:00" (entries counted from 1; the
/// seconds shown only where a time has them).
QString ConflictSentence(const ConflictSpan& span);
/// Entries with a logo, a start and days of their own whose on-phase lasts nothing (T-ON 0): the editor
/// accepts them, yet they never go on air.
QList<int> NeverOnAirEntries(const ScheduleTable& table);

} // namespace hdv

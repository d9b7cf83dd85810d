#pragma once

#include "core/settings/Settings.h"
#include "schedule/ConflictScan.h"
#include "schedule/ScheduleFile.h"

#include <QList>
#include <QString>
#include <vector>

namespace hdv {

/// What replacing the table with a file's schedule would do, for the operator to accept before anything
/// changes: the entries that change, the trim, and every conflict of the table as it would then be.
struct ScheduleImportReview {
    QList<int> changedEntries; // 0-based
    bool trimChanges = false;
    std::int32_t trimFrom = 0;
    std::int32_t trimTo = 0;
    std::vector<ConflictSpan> conflicts;

    bool changesAnything() const { return !changedEntries.isEmpty() || trimChanges; }
    /// Sentences for the operator: what changes, then the conflicts, one a line (the first few when there
    /// are many).
    QString text() const;
};

ScheduleImportReview ReviewImport(const ScheduleTable& current, std::int32_t currentTrim,
                                  const ScheduleFileContent& incoming);

/// Puts the file's entries into the table (what the take scheduler has put on stays recorded, so its next
/// pass takes off what no longer runs) and its trim, when it has one, into syncAdjust.
void PutSchedule(const ScheduleFileContent& incoming, ScheduleTable& table, std::int32_t& syncAdjust);

/// PutSchedule, then stores both exactly as SAVE does.
void ApplyImport(const ScheduleFileContent& incoming, ScheduleTable& table, std::int32_t& syncAdjust,
                 Settings& settings);

/// Every field of an entry that is stored, compared (not what the scheduler has taken).
bool SameStoredEntry(const ScheduleEntry& a, const ScheduleEntry& b);

} // namespace hdv

/*
 * Prepares and carries out replacing the current schedule with one read from a file. ReviewImport
 * compares the incoming table and trim with the current ones and finds conflicts in the incoming
 * table. Its text() sums that up for the user. ApplyImport then copies the table and trim in and
 * saves them. The entry comparison ignores Taken, and the copy keeps each entry's current Taken.
 */
#include "schedule/ScheduleImport.h"

#include <QLocale>
#include <QStringList>

namespace hdv {
namespace {

/// Conflicts listed one by one; the rest are counted.
constexpr std::size_t kListedConflicts = 12;

// Seconds into a day become HH:MM:SS, so 3725 gives 01:02:05.
QString clock(std::int32_t seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

/// "1, 3 and 7" (1-based); the entries are listed in ascending order.
QString numbers(const QList<int>& entries) {
    // Bit i stands for 0-based entry i, so a repeated entry collapses into one bit before
    // EntryNumbers formats it.
    std::uint32_t bits = 0;
    for (int entry : entries)
        bits |= 1u << entry;
    return EntryNumbers(bits);
}

} // namespace

// Taken is left out of the comparison, and the days are compared through their masks.
bool SameStoredEntry(const ScheduleEntry& a, const ScheduleEntry& b) {
    return a.Start == b.Start && a.End == b.End && a.TOn == b.TOn && a.Repeat == b.Repeat &&
           a.Logo == b.Logo && a.dayMask() == b.dayMask();
}

ScheduleImportReview ReviewImport(const ScheduleTable& current, std::int32_t currentTrim,
                                  const ScheduleFileContent& incoming) {
    ScheduleImportReview review;
    for (int i = 0; i < ScheduleTable::kEntries; ++i)
        if (!SameStoredEntry(current[i], incoming.table[i]))
            review.changedEntries << i;
    review.trimFrom = currentTrim;
    // A file without a trim counts as keeping the current one, so it never reports a trim change.
    review.trimTo = incoming.syncAdjust.value_or(currentTrim);
    review.trimChanges = review.trimFrom != review.trimTo;
    // Conflicts are found in the incoming table alone, as it would be after the import.
    review.conflicts = ConflictSpans(incoming.table);
    return review;
}

// For example: "The file changes entries 1 and 3 and the PC sync trim (0 s to 5 s)." With 15
// conflicts, 12 are listed and then "and 3 more." follows.
QString ScheduleImportReview::text() const {
    QStringList lines;
    if (!changesAnything()) {
        lines << QStringLiteral("The file holds the schedule as it is now.");
    } else {
        QStringList parts;
        if (!changedEntries.isEmpty())
            parts << (changedEntries.size() == 1 ? QStringLiteral("entry ") : QStringLiteral("entries ")) +
                         numbers(changedEntries);
        if (trimChanges)
            parts << QStringLiteral("the PC sync trim (%1 s to %2 s)").arg(trimFrom).arg(trimTo);
        lines << QStringLiteral("The file changes %1.").arg(parts.join(QStringLiteral(" and ")));
    }
    if (conflicts.empty()) {
        lines << QStringLiteral("The schedule would have no conflicts.");
    } else {
        lines << QStringLiteral("The schedule would have %1 %2 (entries on at the same time):")
                     .arg(conflicts.size())
                     .arg(conflicts.size() == 1 ? QStringLiteral("conflict") : QStringLiteral("conflicts"));
        // An English locale keeps the day names matching the file's English names, whatever the
        // system locale.
        const QLocale english(QLocale::English);
        for (std::size_t i = 0; i < std::min(conflicts.size(), kListedConflicts); ++i) {
            const ConflictSpan& span = conflicts[i];
            // Day 0 is Sunday; QLocale counts from Monday = 1 to Sunday = 7.
            lines << QStringLiteral("  %1 %2 to %3: entries %4")
                         .arg(english.dayName(span.day == 0 ? 7 : span.day), clock(span.from), clock(span.to),
                              EntryNumbers(span.entries));
        }
        if (conflicts.size() > kListedConflicts)
            lines << QStringLiteral("  and %1 more.").arg(conflicts.size() - kListedConflicts);
    }
    return lines.join(QLatin1Char('\n'));
}

// Taken is the one field kept from each current entry; syncAdjust is left alone when the file has
// no trim.
void PutSchedule(const ScheduleFileContent& incoming, ScheduleTable& table, std::int32_t& syncAdjust) {
    for (int i = 0; i < ScheduleTable::kEntries; ++i) {
        const bool taken = table[i].Taken;
        table[i] = incoming.table[i];
        table[i].Taken = taken;
    }
    if (incoming.syncAdjust)
        syncAdjust = *incoming.syncAdjust;
}

void ApplyImport(const ScheduleFileContent& incoming, ScheduleTable& table, std::int32_t& syncAdjust,
                 Settings& settings) {
    PutSchedule(incoming, table, syncAdjust);
    // The save receives the trim after the put, so the stored settings hold the imported trim when
    // there is one.
    table.Save_Settings(settings, syncAdjust);
}

} // namespace hdv

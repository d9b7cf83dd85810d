/*
 * Handles the two schedule-file commands without a device. Export writes the program's schedule
 * and SyncAdjust as JSON to the output. Import reads a file against the selected model's slot
 * limit and prints a review of its changes. It applies the file to the stored settings unless the
 * schedule is locked, conflicts go unaccepted, it is a dry run, or nothing would change.
 * scheduleFromFile loads a file's table into the running program only.
 */
#include "app/cli/ScheduleFileCommands.h"

#include "app/cli/Session.h"
#include "core/files/WholeFile.h"
#include "schedule/ScheduleFile.h"
#include "schedule/ScheduleImport.h"

namespace hdv::cli {
namespace {

const QString kExport = QStringLiteral("schedule-export");
const QString kImport = QStringLiteral("schedule-import");

} // namespace

bool IsScheduleFileCommand(const QString& command) {
    return command == kExport || command == kImport;
}

int Session::scheduleFile() {
    if (m_run.command == kExport) {
        QString error;
        if (!WriteWholeFile(m_run.output, ScheduleToJson(program().schedule(), program().state().SyncAdjust),
                            error)) {
            say(error);
            return kRefused;
        }
        return kDone;
    }

    // A file that cannot be read is refused before any review, with problem.text() saying why.
    const ScheduleFileRead read = ReadScheduleFile(arg(0), program().deviceModel().slotLimit());
    if (!read.content) {
        say(read.problem.text() + QStringLiteral(" Nothing was changed."));
        return kBadInput;
    }
    const ScheduleImportReview review =
        ReviewImport(program().schedule(), program().state().SyncAdjust, *read.content);
    // The review goes to standard output before the lock and conflict checks, so a refused import
    // or a dry run still shows what would change.
    print(review.text() + QLatin1Char('\n'));
    if (program().state().ScheduleLocked) {
        say(QStringLiteral("The schedule is locked (\"Schedule Lock\" in the window); nothing was changed."));
        return kRefused;
    }
    if (!review.conflicts.empty() && !m_run.acceptConflicts) {
        say(QStringLiteral(
            "Nothing was changed; give --accept-conflicts to store a schedule with conflicts."));
        return kRefused;
    }
    // A dry run stops after the review, and an import that changes nothing writes nothing.
    if (m_run.dryRun || !review.changesAnything())
        return kDone;
    // The run keeps the program's own writes to itself (start-up repairs included); the accepted schedule
    // is written straight into the stored settings, key by key as SAVE writes it.
    Settings stored(m_stored);
    // Schedule commands run offline, where the session's own store keeps every write in the run;
    // going through m_stored is what makes this write last.
    ApplyImport(*read.content, program().schedule(), program().state().SyncAdjust, stored);
    say(QStringLiteral("The schedule is stored; a window that is open keeps its own until it starts again."));
    return kDone;
}

int Session::scheduleFromFile(const QString& path) {
    // Unlike schedule-import, there is no review, lock or conflict check here, and nothing is
    // written to settings.
    const ScheduleFileRead read = ReadScheduleFile(path, program().deviceModel().slotLimit());
    if (!read.content) {
        say(read.problem.text() + QStringLiteral(" Nothing was sent."));
        return kBadInput;
    }
    // For this run only: the device gets the file's table, the stored one stays.
    for (int i = 0; i < ScheduleTable::kEntries; ++i)
        program().schedule()[i] = read.content->table[i];
    return kDone;
}

} // namespace hdv::cli

#include "app/cli/TimelineCommand.h"

#include "app/cli/Session.h"
#include "core/files/WholeFile.h"
#include "image/PngEncoding.h"
#include "schedule/WeekPicture.h"
#include "schedule/WeekPlan.h"

#include <QTimeZone>
#include <cstring>

namespace hdv::cli {
namespace {

const QString kScheduleTimeline = QStringLiteral("schedule-timeline");
/// Wide enough for a minute to be a pixel, tall enough for a lane per entry with its number.
const QSize kPictureSize(1480, 620);

} // namespace

bool IsTimelineCommand(const QString& command) {
    return command == kScheduleTimeline;
}

bool NeedsFonts(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "schedule-timeline") == 0)
            return true;
    return false;
}

int Session::scheduleTimeline() {
    // The PC's zone: the TZ variable when set, the system's otherwise; as schedule-next.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime now = m_clock.now();
    const QDate week = m_run.weekOf.isValid() ? m_run.weekOf : now.date();
    WeekPlanner planner;
    const WeekPlan& plan = planner.plan(program().schedule(), program().state().SyncAdjust, zone, week);
    const QImage picture = RenderWeekPicture(plan, kPictureSize, now);

    QByteArray png;
    if (!EncodePng(picture, m_run.pngCompression, png)) {
        say(QStringLiteral("Cannot encode the week picture as PNG."));
        return kRefused;
    }
    QString error;
    if (!WriteWholeFile(m_run.output, png, error)) {
        say(error);
        return kRefused;
    }
    if (!program().state().SchedulerRunning)
        say(QStringLiteral(
            "The PC scheduler is switched off in the window (\"Scheduler ON/OFF\"); the picture "
            "shows the takes it would send."));
    return kDone;
}

} // namespace hdv::cli

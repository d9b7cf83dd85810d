/*
 * Turns the next scheduled take into the status bar's text. It also caches that take, so the week
 * is scanned again only when the second, the table's stored texts or the sync adjustment changes.
 */
#include "schedule/SchedulerStatus.h"

#include <QLocale>

namespace hdv {

QString SchedulerStatusText(bool running, const std::optional<ScheduledTake>& next, const QDateTime& now) {
    if (!running)
        return QStringLiteral("Scheduler off");
    if (!next)
        return QStringLiteral("Next: none");
    // Clamped at zero, so a take whose time has just passed reads 0:00:00; 90061 seconds left
    // reads 25:01:01.
    const qint64 left = std::max<qint64>(0, now.secsTo(next->time));
    const QString countdown = QStringLiteral("%1:%2:%3")
                                  .arg(left / 3600)
                                  .arg(left / 60 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(left % 60, 2, 10, QLatin1Char('0'));
    // The day is named the same on every PC, as in the schedule editor's day buttons.
    const QString when = QLocale::c().toString(next->time, QStringLiteral("ddd HH:mm:ss"));
    return QStringLiteral("Next: logo %1 %2 %3 in %4")
        .arg(next->logo)
        .arg(next->on ? QStringLiteral("ON") : QStringLiteral("OFF"), when, countdown);
}

std::optional<ScheduledTake> NextTakeWatch::next(const ScheduleTable& table, std::int32_t syncAdjust,
                                                 const QTimeZone& zone, const QDateTime& now) {
    // The table enters the key as its column texts, which leave out Taken, so the scheduler's own
    // passes do not force a rescan.
    Key key{now.toSecsSinceEpoch(), syncAdjust, table.columns()};
    if (m_key != key) {
        const std::vector<ScheduledTake> takes = NextScheduledTakes(table, syncAdjust, zone, now, 1);
        m_next = takes.empty() ? std::nullopt : std::optional(takes.front());
        m_key = std::move(key);
    }
    return m_next;
}

} // namespace hdv

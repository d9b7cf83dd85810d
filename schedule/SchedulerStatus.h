#pragma once

#include "schedule/ScheduleForecast.h"

#include <QString>
#include <optional>

namespace hdv {

/// The PC scheduler's next command as the status bar shows it: "Next: logo 3 ON Thu 20:00:00 in 1:12:05",
/// "Next: none" when the table asks for nothing, or "Scheduler off". The countdown runs in whole seconds;
/// days and hours beyond a day show as hours ("in 31:00:00").
QString SchedulerStatusText(bool running, const std::optional<ScheduledTake>& next, const QDateTime& now);

/// The next command the scheduler would send after `now`, recomputed only when the second, the table or the
/// sync adjustment changes, so that a window that redraws often does not scan the week each time.
class NextTakeWatch {
public:
    std::optional<ScheduledTake> next(const ScheduleTable& table, std::int32_t syncAdjust,
                                      const QTimeZone& zone, const QDateTime& now);

private:
    struct Key {
        qint64 second = -1;
        std::int32_t syncAdjust = 0;
        ScheduleTable::Columns table;
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> m_key;
    std::optional<ScheduledTake> m_next;
};

} // namespace hdv

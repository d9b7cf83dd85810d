#pragma once

#include "schedule/WeekPlan.h"

#include <QDateTime>
#include <QWidget>
#include <functional>

namespace hdv::ui {

/// Where the week picture reads from: the table as it is being edited, the PC sync adjustment and the
/// PC's clock.
struct WeekTimelineSource {
    const ScheduleTable* table = nullptr;
    std::function<std::int32_t()> syncAdjust;
    std::function<QDateTime()> now;
};

/// The schedule's week as a picture: seven days of 24 hours, each entry's on-phases in its logo's colour,
/// the conflicts in red, the current time as a line. A click on an on-phase names its entry.
class WeekTimelineView : public QWidget {
    Q_OBJECT
public:
    WeekTimelineView(WeekTimelineSource source, std::function<void(int entry)> onEntryClicked,
                     QWidget* parent = nullptr);

    /// The table, the adjustment or the time may have changed: draw again (only what changed is worked
    /// out again).
    void refresh() { update(); }
    /// The plan the picture shows now.
    const WeekPlan& plan();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    WeekTimelineSource m_source;
    std::function<void(int)> m_onEntryClicked;
    WeekPlanner m_planner;
};

} // namespace hdv::ui

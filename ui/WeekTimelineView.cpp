/*
 * Draws the week plan of an edited schedule table and turns left clicks on it into entry numbers.
 * Each paint and each click asks plan() for a fresh plan from the source's table, sync adjustment
 * and clock, so the picture and the hit test see the same plan. The drawing and the hit testing
 * are done by PaintWeekPicture and EntryAtPoint over the widget's whole rectangle.
 */
#include "ui/WeekTimelineView.h"

#include "schedule/WeekPicture.h"

#include <QMouseEvent>
#include <QPainter>

namespace hdv::ui {

WeekTimelineView::WeekTimelineView(WeekTimelineSource source, std::function<void(int)> onEntryClicked,
                                   QWidget* parent)
    : QWidget(parent), m_source(std::move(source)), m_onEntryClicked(std::move(onEntryClicked)) {
    setObjectName(QStringLiteral("weekTimeline"));
    setAccessibleName(QStringLiteral("Week timeline"));
    setToolTip(QStringLiteral("The week as the PC scheduler runs it: each entry's on-times in its logo's "
                              "colour, conflicts in red, now as a blue line; click an on-time to select "
                              "its entry"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Dereferences the source's table, so it must be set before the first paint or click; the week is
// anchored on today's date in the system time zone.
const WeekPlan& WeekTimelineView::plan() {
    const QDateTime now = m_source.now();
    return m_planner.plan(*m_source.table, m_source.syncAdjust(), QTimeZone::systemTimeZone(), now.date());
}

QSize WeekTimelineView::sizeHint() const {
    // A day row room for a few lanes with their numbers.
    const int line = fontMetrics().height();
    // About 60 characters wide; two text lines plus seven day rows of one line and 8 pixels each.
    return {fontMetrics().averageCharWidth() * 60, line * 2 + 7 * (line + 8)};
}

QSize WeekTimelineView::minimumSizeHint() const {
    const int line = fontMetrics().height();
    return {fontMetrics().averageCharWidth() * 40, line * 2 + 7 * line};
}

void WeekTimelineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintWeekPicture(painter, QRectF(rect()), plan(), m_source.now());
}

void WeekTimelineView::mousePressEvent(QMouseEvent* event) {
    // Other buttons, or a view made without a callback, keep the default handling.
    if (event->button() != Qt::LeftButton || !m_onEntryClicked) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A click that lands on no on-time does nothing.
    if (const std::optional<int> entry = EntryAtPoint(QRectF(rect()), plan(), event->position()))
        m_onEntryClicked(*entry);
}

} // namespace hdv::ui

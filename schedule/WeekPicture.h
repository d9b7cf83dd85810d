#pragma once

#include "schedule/WeekPlan.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <optional>
#include <vector>

class QPainter;

namespace hdv {

/// The colour a logo slot is drawn in; slots beyond the palette reuse it.
QColor LogoColour(std::int32_t logo);

/// Where the week picture puts things in a given area: seven day rows, Sunday at the top, each 24 hours
/// wide from the left; in each row a thin band for the conflicts and one lane per entry that runs in the
/// week, in row order.
struct WeekPictureLayout {
    QRectF grid; // the 24 hours of the seven days
    qreal rowHeight = 0;
    qreal bandHeight = 0;
    qreal laneHeight = 0;
    std::vector<int> lanes; // the entries shown, top to bottom

    static WeekPictureLayout of(const QRectF& area, const WeekPlan& plan);
    /// The horizontal position of a time of day in seconds (0 .. 86400).
    qreal xOf(std::int64_t secondOfDay) const {
        return grid.left() + grid.width() * qreal(secondOfDay) / 86400.0;
    }
    qreal rowTop(int day) const { return grid.top() + rowHeight * day; }
    QRectF laneRect(int day, int lane) const;
};

/// Paints the week into the area: the hours and days, every entry's on-phases in its logo's colour with
/// its row number where it fits, the conflicts in red in each day's band and the current time as a line.
/// Texts are drawn only when the application can render fonts (a QGuiApplication).
void PaintWeekPicture(QPainter& painter, const QRectF& area, const WeekPlan& plan,
                      const std::optional<QDateTime>& now);

/// The picture alone, at a pixel ratio (2 for a picture of twice the pixels at the same layout).
QImage RenderWeekPicture(const WeekPlan& plan, const QSize& size, const std::optional<QDateTime>& now,
                         qreal pixelRatio = 1.0);

/// The entry whose drawn on-phase lies under a point (within a pixel either side, so that the thin
/// phases of short cycles can be hit), if any.
std::optional<int> EntryAtPoint(const QRectF& area, const WeekPlan& plan, const QPointF& point);

} // namespace hdv

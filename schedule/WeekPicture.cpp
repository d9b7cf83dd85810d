/*
 * Paints the schedule's week as seven day rows, with each shown entry's on-phases as coloured bars
 * in its own lane, conflicts in a band at the top of each row, and a line for the current time.
 * WeekPictureLayout::of turns an area and a WeekPlan into row, band and lane geometry. Painting
 * and EntryAtPoint both derive it afresh from the same arguments, so a point maps onto what was
 * drawn in that area. PaintWeekPicture paints the grid, conflicts, phases and time line in that
 * order, and RenderWeekPicture does the same into an image.
 */
#include "schedule/WeekPicture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <array>
#include <optional>

namespace hdv {
namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kWeek = 7 * kDay;
constexpr qreal kLeftMargin = 34;
constexpr qreal kTopMargin = 15;
/// Phases this close to each other (in pixels) are painted as one rectangle: the picture cannot show the
/// gap, and a day of one-minute cycles stays a few hundred rectangles.
constexpr qreal kJoinPixels = 0.75;
constexpr qreal kHitPixels = 1;

const QColor kBackground(0xff, 0xff, 0xff);
const QColor kAlternateRow(0xf2, 0xf2, 0xf2);
const QColor kHourLine(0xdc, 0xdc, 0xdc);
const QColor kQuarterDayLine(0xa0, 0xa0, 0xa0);
const QColor kText(0x20, 0x20, 0x20);
const QColor kConflict(0xe0, 0x00, 0x00);
const QColor kNow(0x00, 0x30, 0xc0);

const std::array<const char*, 7> kDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

bool canDrawText() {
    // The font database exists only with a QGuiApplication; the command-line tool and the core's tests
    // run on a QCoreApplication.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

/// Calls paint(day, from, to) for each day's part of [from, to) in wall seconds of the week.
template <typename Paint> void byDay(std::int64_t from, std::int64_t to, Paint paint) {
    // Only the week's own seconds are painted, and a span is cut at each midnight: [86000, 87000)
    // calls paint(0, 86000, 86400) and then paint(1, 0, 600).
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, kWeek);
    while (from < to) {
        const std::int64_t day = from / kDay;
        const std::int64_t end = std::min(to, (day + 1) * kDay);
        paint(int(day), from - day * kDay, end - day * kDay);
        from = end;
    }
}

QColor textColourOn(const QColor& back) {
    // Lightness runs 0..255, so lighter backs get black digits and darker ones white.
    return back.lightness() > 140 ? QColor(Qt::black) : QColor(Qt::white);
}

void paintGrid(QPainter& painter, const QRectF& area, const WeekPictureLayout& layout, bool text) {
    painter.fillRect(area, kBackground);
    // Shades rows 1, 3 and 5 (Monday, Wednesday, Friday) so that neighbouring days stand apart.
    for (int d = 1; d < 7; d += 2)
        painter.fillRect(QRectF(layout.grid.left(), layout.rowTop(d), layout.grid.width(), layout.rowHeight),
                         kAlternateRow);
    const qreal hourWidth = layout.grid.width() / 24;
    for (int h = 0; h <= 24; ++h) {
        const qreal x = layout.xOf(h * 3600);
        // Pen width 0 is Qt's cosmetic one-pixel line; every sixth hour (0, 6, 12, 18, 24) is
        // drawn darker.
        painter.setPen(QPen(h % 6 == 0 ? kQuarterDayLine : kHourLine, 0));
        painter.drawLine(QPointF(x, layout.grid.top()), QPointF(x, layout.grid.bottom()));
    }
    painter.setPen(QPen(kQuarterDayLine, 0));
    painter.drawLine(layout.grid.topLeft(), layout.grid.topRight());
    painter.drawLine(layout.grid.bottomLeft(), layout.grid.bottomRight());
    if (!text)
        return;
    painter.setPen(kText);
    const QFontMetricsF metrics(painter.font());
    // Hour labels as dense as they stay apart.
    int every = 1;
    while (every < 12 && hourWidth * every < metrics.horizontalAdvance(QStringLiteral("24")) + 8)
        every = every < 3 ? every + 1 : every * 2;
    for (int h = 0; h <= 24; h += every) {
        const QString label = QString::number(h);
        const qreal width = metrics.horizontalAdvance(label);
        // Only the right bound can bite: it keeps the final "24" inside the area instead of half
        // past its edge.
        const qreal x = std::clamp(layout.xOf(h * 3600) - width / 2, layout.grid.left() - width / 2,
                                   area.right() - width);
        painter.drawText(QPointF(x, layout.grid.top() - 3), label);
    }
    for (int d = 0; d < 7; ++d) {
        const QRectF label(area.left() + 2, layout.rowTop(d), kLeftMargin - 4, layout.rowHeight);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, QLatin1String(kDayNames[std::size_t(d)]));
    }
}

void paintConflicts(QPainter& painter, const WeekPictureLayout& layout, const WeekPlan& plan) {
    for (const ConflictSpan& span : plan.conflicts) {
        // The scan counts in the scheduler's time, which runs ahead of the PC's by the sync adjustment; the
        // week repeats, so what moves past one end of the week shows at the other.
        const std::int64_t from = span.day * kDay + span.from - plan.syncAdjust;
        const std::int64_t to = span.day * kDay + span.to - plan.syncAdjust;
        // Say the adjustment is 60 s and a span starts 30 s into Sunday. It then starts at -30:
        // the unshifted copy draws its part from Sunday midnight, and the +kWeek copy draws the
        // first 30 s at the end of Saturday.
        for (const std::int64_t shift : {-kWeek, std::int64_t(0), kWeek}) {
            byDay(from + shift, to + shift, [&](int day, std::int64_t a, std::int64_t b) {
                const qreal x0 = layout.xOf(a);
                // A span of zero or sub-pixel width still shows as one pixel.
                const qreal x1 = std::max(layout.xOf(b), x0 + 1);
                painter.fillRect(QRectF(x0, layout.rowTop(day), x1 - x0, layout.bandHeight), kConflict);
            });
        }
    }
}

// The bar being gathered in one lane; a day of -1 means no bar yet.
struct Run {
    int day = -1;
    qreal x0 = 0;
    qreal x1 = 0;
};

void paintPhases(QPainter& painter, const WeekPictureLayout& layout, const WeekPlan& plan, bool text) {
    std::optional<QFontMetricsF> metrics;
    if (text)
        metrics.emplace(painter.font());
    for (std::size_t lane = 0; lane < layout.lanes.size(); ++lane) {
        const int entry = layout.lanes[lane];
        const QColor colour = LogoColour(plan.logos[std::size_t(entry)]);
        const QString number = QString::number(entry + 1);
        const qreal numberWidth = metrics ? metrics->horizontalAdvance(number) + 4 : 0;
        // Row numbers are drawn only when a lane is at least three quarters of the font's height
        // and the bar is wider than the number plus 4 px.
        const bool numbers = metrics && layout.laneHeight >= metrics->height() * 0.75;
        Run run;
        const auto flush = [&] {
            if (run.day < 0)
                return;
            const QRectF lane_ = layout.laneRect(run.day, int(lane));
            // At least one pixel wide, so a short phase stays visible.
            const QRectF bar(run.x0, lane_.top(), std::max(run.x1 - run.x0, 1.0), lane_.height());
            painter.fillRect(bar, colour);
            if (numbers && bar.width() >= numberWidth) {
                painter.setPen(textColourOn(colour));
                painter.drawText(bar, Qt::AlignCenter, number);
            }
        };
        for (const OnPhase& phase : plan.phases[std::size_t(entry)]) {
            const std::int64_t from = plan.wallSeconds(phase.from);
            // In the hour the clock repeats, an end may read earlier than its start.
            const std::int64_t to = std::max(from, plan.wallSeconds(phase.to));
            byDay(from, to, [&](int day, std::int64_t a, std::int64_t b) {
                const qreal x0 = layout.xOf(a);
                const qreal x1 = layout.xOf(b);
                // A piece on the same day that starts within kJoinPixels of the bar's end extends
                // it. A bar ending at x 100.2 takes a piece starting at 100.8 but not one starting
                // at 101.0.
                if (run.day == day && x0 <= run.x1 + kJoinPixels) {
                    run.x1 = std::max(run.x1, x1);
                    return;
                }
                flush();
                run = {day, x0, x1};
            });
        }
        flush();
    }
}

void paintNow(QPainter& painter, const WeekPictureLayout& layout, const WeekPlan& plan,
              const QDateTime& now) {
    const std::int64_t instant = now.toSecsSinceEpoch();
    if (instant < plan.from || instant >= plan.to)
        return;
    // The clamp holds the line inside the seven rows.
    const std::int64_t wall = std::clamp<std::int64_t>(plan.wallSeconds(instant), 0, kWeek - 1);
    const int day = int(wall / kDay);
    const qreal x = layout.xOf(wall % kDay);
    painter.setPen(QPen(kNow, 2));
    painter.drawLine(QPointF(x, layout.rowTop(day)), QPointF(x, layout.rowTop(day) + layout.rowHeight));
}

} // namespace

QColor LogoColour(std::int32_t logo) {
    // Apart in hue and readable under black or white digits.
    static const std::array<QColor, 8> palette{QColor(0x1f, 0x77, 0xb4), QColor(0x2c, 0xa0, 0x2c),
                                               QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd),
                                               QColor(0x17, 0xbe, 0xcf), QColor(0x8c, 0x56, 0x4b),
                                               QColor(0xe3, 0x77, 0xc2), QColor(0xbc, 0xbd, 0x22)};
    // Slots below 1 take the first colour, and the others cycle through eight: logos 1 and 9 share
    // the first colour, and logo 10 takes the second.
    const int index = logo < 1 ? 0 : (logo - 1) % int(palette.size());
    return palette[std::size_t(index)];
}

WeekPictureLayout WeekPictureLayout::of(const QRectF& area, const WeekPlan& plan) {
    WeekPictureLayout layout;
    layout.grid = area.adjusted(kLeftMargin, kTopMargin, -6, -1);
    layout.rowHeight = layout.grid.height() / 7;
    // The conflict band is 18% of a row, but never under 2 px.
    layout.bandHeight = std::max<qreal>(2, layout.rowHeight * 0.18);
    for (int i = 0; i < ScheduleTable::kEntries; ++i)
        if (plan.shows(i))
            layout.lanes.push_back(i);
    // A hair of the row's own background keeps the lanes of two days apart.
    const qreal room = layout.rowHeight - layout.bandHeight - 1;
    // Rows 40 px high give a 7.2 px band and 31.8 px of room, so three lanes are 10.6 px each.
    // With no lanes the height stays 0, which EntryAtPoint treats as nothing to hit.
    layout.laneHeight = layout.lanes.empty() ? 0 : std::max<qreal>(0, room) / qreal(layout.lanes.size());
    return layout;
}

QRectF WeekPictureLayout::laneRect(int day, int lane) const {
    return QRectF(grid.left(), rowTop(day) + bandHeight + laneHeight * lane, grid.width(), laneHeight);
}

void PaintWeekPicture(QPainter& painter, const QRectF& area, const WeekPlan& plan,
                      const std::optional<QDateTime>& now) {
    const WeekPictureLayout layout = WeekPictureLayout::of(area, plan);
    const bool text = canDrawText();
    // Saving and restoring keeps the pens set while painting from leaking into the caller's
    // painter.
    painter.save();
    paintGrid(painter, area, layout, text);
    paintConflicts(painter, layout, plan);
    paintPhases(painter, layout, plan, text);
    if (now)
        paintNow(painter, layout, plan, *now);
    painter.restore();
}

QImage RenderWeekPicture(const WeekPlan& plan, const QSize& size, const std::optional<QDateTime>& now,
                         qreal pixelRatio) {
    // The image is size × ratio pixels while painting uses the logical size. Its unset contents
    // are covered, because paintGrid first fills the whole area.
    QImage image(size * pixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image);
    PaintWeekPicture(painter, QRectF(QPointF(0, 0), QSizeF(size)), plan, now);
    painter.end();
    return image;
}

std::optional<int> EntryAtPoint(const QRectF& area, const WeekPlan& plan, const QPointF& point) {
    const WeekPictureLayout layout = WeekPictureLayout::of(area, plan);
    // Nothing is hit for a point in the margins or when no lane has height.
    if (layout.lanes.empty() || layout.laneHeight <= 0 || !layout.grid.contains(point))
        return std::nullopt;
    const int day = std::min(6, int((point.y() - layout.grid.top()) / layout.rowHeight));
    const qreal inRow = point.y() - layout.rowTop(day) - layout.bandHeight;
    if (inRow < 0)
        return std::nullopt;
    const int lane = int(inRow / layout.laneHeight);
    if (lane >= int(layout.lanes.size()))
        return std::nullopt;
    const int entry = layout.lanes[std::size_t(lane)];
    // A grid 864 px wide gives 100 s per pixel. A point 300 px in on Monday then looks for a phase
    // within wall seconds [86400 + 29900, 86400 + 30101).
    const qreal secondsPerPixel = 86400.0 / layout.grid.width();
    const auto wallAt = [&](qreal x) {
        return std::int64_t(day) * kDay + std::int64_t((x - layout.grid.left()) * secondsPerPixel);
    };
    const std::int64_t lo = wallAt(point.x() - kHitPixels);
    const std::int64_t hi = wallAt(point.x() + kHitPixels) + 1;
    const std::vector<OnPhase>& phases = plan.phases[std::size_t(entry)];
    // The phases are in order and apart, so the first that ends after lo decides.
    const auto it =
        std::lower_bound(phases.begin(), phases.end(), lo, [&](const OnPhase& phase, std::int64_t x) {
            // A phase's end is the later of its two wall readings, as in paintPhases. lower_bound
            // finds the first phase ending after lo, and that phase is hit if it starts before hi.
            return std::max(plan.wallSeconds(phase.from), plan.wallSeconds(phase.to)) <= x;
        });
    if (it != phases.end() && plan.wallSeconds(it->from) < hi)
        return entry;
    return std::nullopt;
}

} // namespace hdv

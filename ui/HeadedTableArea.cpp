#include "ui/HeadedTableArea.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace hdv::ui {

namespace {
// Rows the table keeps in view however small its window is made; below that the window gives way elsewhere.
constexpr int kRowsAtLeast = 8;
} // namespace

HeadedTableArea::HeadedTableArea(QWidget* table, QGridLayout* grid, QWidget* parent)
    : QScrollArea(parent), m_table(table), m_grid(grid), m_strip(new QWidget(this)) {
    m_strip->setObjectName(QStringLiteral("tableHeadings"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(m_table);
    m_table->installEventFilter(this);
}

void HeadedTableArea::addHeading(QLabel* heading, int firstColumn, int columns) {
    heading->setParent(m_strip);
    if (columns == 1)
        m_grid->setColumnMinimumWidth(firstColumn, heading->sizeHint().width());
    m_headings.push_back({heading, firstColumn, columns});
    setViewportMargins(0, headingHeight(), 0, 0);
    placeHeadings();
}

int HeadedTableArea::headingHeight() const {
    int height = 0;
    for (const Heading& h : m_headings)
        height = std::max(height, h.label->sizeHint().height());
    return height;
}

QSize HeadedTableArea::sizeHint() const {
    // The whole table: a window with room for it shows every row without scrolling.
    return m_table->sizeHint() + QSize(0, headingHeight());
}

QSize HeadedTableArea::minimumSizeHint() const {
    // A few rows and half the columns, with the scroll bars.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QSize table = m_table->sizeHint();
    const int rows = std::max(1, m_grid->rowCount());
    return {table.width() / 2 + bar,
            headingHeight() + table.height() * std::min(rows, kRowsAtLeast) / rows + bar};
}

bool HeadedTableArea::eventFilter(QObject* watched, QEvent* event) {
    // The grid has placed its columns by the time the table hears of its new size or of a new layout.
    if (watched == m_table && (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
                               event->type() == QEvent::LayoutRequest))
        placeHeadings();
    return QScrollArea::eventFilter(watched, event);
}

void HeadedTableArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    placeHeadings();
}

void HeadedTableArea::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    placeHeadings();
}

void HeadedTableArea::placeHeadings() {
    // The grid's cells are known only once it has been laid out.
    if (!m_grid->geometry().isValid())
        return;
    const QRect view = viewport()->geometry();
    const int height = headingHeight();
    m_strip->setGeometry(view.left(), view.top() - height, view.width(), height);
    const int shift = m_table->x();
    for (const Heading& h : m_headings) {
        const QRect first = m_grid->cellRect(0, h.firstColumn);
        const QRect last = m_grid->cellRect(0, h.firstColumn + h.columns - 1);
        if (!first.isValid() || !last.isValid())
            continue;
        h.label->setGeometry(first.left() + shift, 0, last.right() - first.left() + 1, height);
    }
}

} // namespace hdv::ui

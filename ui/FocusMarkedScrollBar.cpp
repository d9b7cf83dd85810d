/*
 * A horizontal scroll bar that draws a two-pixel rectangle in the highlight colour around itself,
 * after the style's painting, while it has focus.
 */
#include "ui/FocusMarkedScrollBar.h"

#include <QPainter>

namespace hdv::ui {

FocusMarkedScrollBar::FocusMarkedScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {}

void FocusMarkedScrollBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight));
    pen.setWidth(2);
    painter.setPen(pen);
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
}

} // namespace hdv::ui

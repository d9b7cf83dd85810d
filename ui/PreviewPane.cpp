/*
 * Lays the logo previews out on a pane that scales the form's twips area to fit, centred with
 * equal margins. setLarge and addSlot register the views with their form members; relayout places
 * the screen frame and the slot views by their twips geometry, or shows only the large view,
 * centred, while its member is visible.
 */
#include "ui/PreviewPane.h"

#include "ui/ControlWidgets.h"
#include "ui/Twips.h"

#include <QFrame>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace hdv::ui {

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("previewArea"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_screen = new QFrame(this);
    m_screen->setObjectName(QStringLiteral("screen"));
    m_screen->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Kept beneath the picture views, which are raised above it.
    m_screen->lower();
}

void PreviewPane::setLarge(PictureView* view, const PictureBox* member) {
    m_large = view;
    m_largeMember = member;
}

void PreviewPane::addSlot(PictureView* view, const PictureBox* member) {
    m_slots.append({view, member});
}

QSize PreviewPane::sizeHint() const {
    return toPixels(kArea).size();
}

QSize PreviewPane::minimumSizeHint() const {
    return toPixels(kArea).size() / 2;
}

double PreviewPane::scale() const {
    // The smaller ratio keeps the area's shape: a pane of 3100 by 3700 pixels against 6200 by 3700
    // twips gives min(0.5, 1) = 0.5.
    return std::min(width() / double(kArea.width), height() / double(kArea.height));
}

QRect PreviewPane::toPane(const Geometry& g) const {
    const double s = scale();
    const double originX = (width() - kArea.width * s) / 2.0;
    const double originY = (height() - kArea.height * s) / 2.0;
    const int left = int(std::lround(originX + g.left * s));
    const int top = int(std::lround(originY + g.top * s));
    const int right = int(std::lround(originX + (g.left + g.width) * s));
    const int bottom = int(std::lround(originY + (g.top + g.height) * s));
    // Each edge is rounded on its own so neighbouring rectangles meet without gaps; width and
    // height never fall below one pixel.
    return QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

void PreviewPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void PreviewPane::relayout() {
    const double s = scale();
    // A pane that has no size yet has nothing to lay out.
    if (s <= 0)
        return;
    m_screen->setGeometry(toPane(kScreen));
    // Zoomed, the large preview is the only logo on the pane.
    const bool zoomed = m_large && m_largeMember && m_largeMember->visible;
    for (const auto& [view, member] : m_slots) {
        // The view's twips per pixel is the inverse of the pane's scale.
        view->setTwipsPerPixel(1.0 / s);
        const bool shown = member->visible && !zoomed;
        if (shown) {
            view->setGeometry(toPane(member->geometry));
            view->raise();
        }
        if (view->isVisibleTo(this) != shown)
            view->setVisible(shown);
    }
    if (!m_large)
        return;
    if (zoomed) {
        const QSize image = m_large->hasImage() ? m_large->image().size()
                                                : toPixels(m_largeMember->geometry).size().expandedTo({1, 1});
        const QRect room = m_screen->geometry().adjusted(4, 4, -4, -4);
        // The largest whole factor that fits both ways: a 100 by 40 logo in a 612 by 330 room
        // gives min(6, 8) = 6.
        const int whole =
            std::min(room.width() / std::max(1, image.width()), room.height() / std::max(1, image.height()));
        // Sharp whole-number enlargement where it fits; a logo larger than the pane is reduced to fit.
        const QSize shownSize =
            whole >= 1 ? image * whole : image.scaled(room.size(), Qt::KeepAspectRatio).expandedTo({1, 1});
        QRect place(QPoint(0, 0), shownSize);
        place.moveCenter(room.center());
        m_large->setGeometry(place);
        m_large->raise();
    }
    if (m_large->isVisibleTo(this) != zoomed)
        m_large->setVisible(zoomed);
}

} // namespace hdv::ui

/*
 * Provides two drawn widgets for the form. PictureView paints a background colour and, when set,
 * an image scaled to its area. It also turns mouse presses, moves and releases into PictureMouse
 * signals carrying button and modifier bit sets and a position in twips. ShapeView fills its area
 * with one colour and outlines it. PictureView keeps the scaled image in m_scaled and clears it
 * whenever the image, the size or the aspect mode changes, so scaling runs only in the next paint
 * that needs it.
 */
#include "ui/ControlWidgets.h"

#include "ui/Twips.h"

#include <QMouseEvent>
#include <QPainter>

namespace hdv::ui {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    // Painting covers every pixel, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button held matter too: a drag starts from the last point the mouse was seen at.
    setMouseTracking(true);
}

void PictureView::setBackColour(const QColor& colour) {
    // An unchanged colour skips the repaint, so a render that sets the colour on every pass costs
    // nothing.
    if (colour == m_back)
        return;
    m_back = colour;
    update();
}

void PictureView::loadImage(const QString& path) {
    // A file that cannot be read leaves a null QImage, which paintEvent treats like no image.
    m_image = path.isEmpty() ? QImage() : QImage(path);
    m_scaled = QPixmap();
    update();
}

void PictureView::setImage(const QImage& image) {
    m_image = image;
    m_scaled = QPixmap();
    update();
}

void PictureView::resizeEvent(QResizeEvent* event) {
    m_scaled = QPixmap();
    QWidget::resizeEvent(event);
}

void PictureView::setKeepAspect(bool keep) {
    m_keepAspect = keep;
    m_scaled = QPixmap();
    update();
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_back);
    // The background is filled first, so with no image or a zero-sized widget only the colour
    // shows.
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QSize target =
        m_keepAspect ? m_image.size().scaled(size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1)) : size();
    if (m_scaled.isNull() || m_scaled.size() != target) {
        // Enlarged, a logo's pixels stay sharp squares; reduced, they are averaged so thin lines survive.
        const bool enlarging = target.width() >= m_image.width() && target.height() >= m_image.height();
        m_scaled =
            QPixmap::fromImage(m_image
                                   .scaled(target, Qt::IgnoreAspectRatio,
                                           enlarging ? Qt::FastTransformation : Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_RGB32));
    }
    // Centres the image: the 300x150 target in a 300x300 widget is drawn at (0, 75). When the
    // image fills the widget both offsets are 0.
    painter.drawPixmap((width() - target.width()) / 2, (height() - target.height()) / 2, m_scaled);
}

namespace {

// Bit set as the picture handlers take it: left and middle held together give 5.
int buttonCode(Qt::MouseButtons buttons) {
    int code = 0;
    if (buttons & Qt::LeftButton)
        code |= 1;
    if (buttons & Qt::RightButton)
        code |= 2;
    if (buttons & Qt::MiddleButton)
        code |= 4;
    return code;
}

int shiftCode(Qt::KeyboardModifiers modifiers) {
    int code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= 1;
    if (modifiers & Qt::ControlModifier)
        code |= 2;
    if (modifiers & Qt::AltModifier)
        code |= 4;
    return code;
}

} // namespace

void PictureView::emitMouse(PictureMouse::Kind kind, QMouseEvent* event) {
    PictureMouse m;
    m.kind = kind;
    // A press or release names the button that changed; a move names the buttons held.
    m.button =
        buttonCode(kind == PictureMouse::Kind::Move ? event->buttons() : Qt::MouseButtons(event->button()));
    m.shift = shiftCode(event->modifiers());
    // With the default 15 twips per pixel, a point at pixel (10, 4) is reported as (150, 60).
    m.x = event->position().x() * m_twipsPerPixel;
    m.y = event->position().y() * m_twipsPerPixel;
    Q_EMIT mouse(m);
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    emitMouse(PictureMouse::Kind::Down, event);
}
void PictureView::mouseMoveEvent(QMouseEvent* event) {
    emitMouse(PictureMouse::Kind::Move, event);
}
void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    emitMouse(PictureMouse::Kind::Up, event);
}

ShapeView::ShapeView(QWidget* parent) : QWidget(parent) {}

void ShapeView::setFillColour(const QColor& colour) {
    if (colour == m_fill)
        return;
    m_fill = colour;
    update();
}

void ShapeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_fill);
    painter.setPen(palette().color(QPalette::WindowText));
    // Shrinking the rectangle by one pixel keeps the outline's right and bottom edges inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace hdv::ui

/*
 * Builds a top-level window that shows one slot's verification result as text above an enlarged
 * difference picture in a scroll area. The constructor lays out the widgets once and sizes the
 * window to fit the screen. showResult() fills in the text, picks a whole-number zoom from the
 * picture's width, scales the picture without smoothing and brings the window to the front; zoom()
 * reports the zoom last chosen.
 */
#include "ui/VerifyResultWindow.h"

#include "image/ReadBackCheck.h"
#include "ui/WindowPlacement.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace hdv::ui {
namespace {

// The width in logical pixels that ZoomFor aims the enlarged picture at.
constexpr int kShownWidth = 512;
constexpr int kLargestZoom = 8;

} // namespace

// Qt::Window gives the widget its own top-level window although it has a parent.
VerifyResultWindow::VerifyResultWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmVerifyResult"));
    setWindowTitle(QStringLiteral("Verify after download"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("lblVerifyResult"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Made without a parent: setWidget on the scroll area below takes it over.
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("picVerifyDifference"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setAccessibleName(QStringLiteral("Difference picture"));
    m_picture->setToolTip(QStringLiteral("Red: pixels the device holds otherwise than sent; grey: the logo"));
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_picture);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);
    auto* legend = new QLabel(
        QStringLiteral("Red: pixels the device holds otherwise than they were sent. Grey: the logo as sent."),
        this);
    legend->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("cmdClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(legend);
    layout->addWidget(buttons);
    // 48 leaves room for margins around the picture; screenRoom keeps the first size within the
    // screen.
    resize(QSize(kShownWidth + 48, 360).boundedTo(screenRoom(this)));
}

int VerifyResultWindow::ZoomFor(int width) {
    // Integer division, then clamped: width 64 gives 8, 100 gives 5, 600 gives 0 and so 1, and 0
    // is treated as 1, which gives 512 and so 8.
    return std::clamp(kShownWidth / std::max(1, width), 1, kLargestZoom);
}

void VerifyResultWindow::showResult(int slot, const VerifyResult& result) {
    m_text->setText(QStringLiteral("Logo %1: %2").arg(slot).arg(result.text()));
    // With no picture, the old one is cleared and the zoom falls back to 1.
    if (result.marks.isNull()) {
        m_picture->clear();
        m_zoom = 1;
    } else {
        m_zoom = ZoomFor(result.marks.width());
        // Whole pixels, without smoothing, on the screen's own pixels: a single changed pixel stays a
        // sharp red square at any scale.
        const int screenZoom = std::max(1, qRound(m_zoom * devicePixelRatioF()));
        QPixmap picture = QPixmap::fromImage(result.marks.scaled(
            result.marks.size() * screenZoom, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        picture.setDevicePixelRatio(double(screenZoom) / m_zoom);
        m_picture->setPixmap(picture);
    }
    show();
    raise();
    activateWindow();
}

} // namespace hdv::ui

#include "ui/SlotHoldingView.h"

#include "ui/ControlWidgets.h"
#include "ui/ElidedLabel.h"
#include "ui/Twips.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

namespace hdv::ui {

SlotHoldingView::SlotHoldingView(int slot, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("slotHolding_%1").arg(slot));
    setAccessibleName(QStringLiteral("Logo %1 on the device").arg(slot));
    // The strip's columns stay alike whatever each line says: the line takes the width its column has.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(toPixels(45));
    m_picture = new PictureView(this);
    m_picture->setObjectName(QStringLiteral("slotHoldingPicture_%1").arg(slot));
    m_picture->setKeepAspect(true);
    m_picture->setBackColour(palette().color(QPalette::Base));
    m_picture->setFixedSize(toPixels(480), toPixels(240));
    row->addWidget(m_picture);
    m_text = new ElidedLabel(this);
    m_text->setObjectName(QStringLiteral("slotHoldingText_%1").arg(slot));
    row->addWidget(m_text, 1);
    // The verified mark sits on the small picture's corner, as the ON AIR mark on the large one: the
    // strip's columns are narrow, and the name and age need the room.
    m_verified = new QLabel(QStringLiteral("\u2713"), m_picture);
    m_verified->setObjectName(QStringLiteral("slotHoldingVerified_%1").arg(slot));
    m_verified->setStyleSheet(QStringLiteral("QLabel { color: white; background: #008000; font-weight: bold; "
                                             "font-size: 9px; padding: 0 1px; }"));
    m_verified->adjustSize();
    m_verified->move(m_picture->width() - m_verified->width(), m_picture->height() - m_verified->height());
    m_verified->setVisible(false);
    // The line answers hovering as one: its parts pass the mouse on, so the whole sentence shows wherever
    // the pointer rests.
    for (QWidget* part :
         {static_cast<QWidget*>(m_picture), static_cast<QWidget*>(m_text), static_cast<QWidget*>(m_verified)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SlotHoldingView::setHolding(const SlotHolding& holding) {
    const bool pictureChanged = !m_shown || holding.thumbnail != m_holding.thumbnail;
    m_shown = true;
    m_holding = holding;
    m_text->setFullText(holding.shortText);
    setToolTip(holding.description);
    setAccessibleDescription(holding.description);
    if (pictureChanged) {
        QImage picture;
        if (!holding.thumbnail.isEmpty())
            picture.loadFromData(holding.thumbnail, "PNG");
        m_picture->setImage(picture);
    }
    m_picture->setVisible(holding.state == SlotHolding::State::Logo);
    m_verified->setVisible(holding.verified);
    // What is not the file on disk stands out; what nobody knows is muted, in italics and the theme's muted
    // text colour (a role, not a colour taken once, so it follows the theme and reads in either).
    const QString style = holding.differsFromDisk
                              ? QStringLiteral("QLabel { color: #000000; background: #ffd27f; }")
                              : QString();
    if (m_text->styleSheet() != style)
        m_text->setStyleSheet(style);
    const bool unknown = !holding.differsFromDisk && holding.state == SlotHolding::State::Unknown;
    m_text->setForegroundRole(unknown ? QPalette::PlaceholderText : QPalette::WindowText);
    if (m_text->font().italic() != unknown) {
        QFont font = m_text->font();
        font.setItalic(unknown);
        m_text->setFont(font);
    }
}

bool SlotHoldingView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        if (m_onHover)
            m_onHover();
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTip(), this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace hdv::ui

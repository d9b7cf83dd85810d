#include "ui/ModalFormDialog.h"

#include "ui/Twips.h"
#include "ui/WindowPlacement.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hdv::ui {

ModalFormDialog::ModalFormDialog(std::function<bool()> closed, std::function<void()> closeBox,
                                 QWidget* parent)
    : QDialog(parent), m_closed(std::move(closed)), m_closeBox(std::move(closeBox)) {
    setModal(true);
}

void ModalFormDialog::reject() {
    if (!m_closed())
        m_closeBox();
    QDialog::reject();
}

void ModalFormDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ModalFormDialog::acceptIfClosed() {
    if (m_closed() && isVisible())
        accept();
}

QWidget* ModalFormDialog::addClientArea(int widthTwips, int heightTwips) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The client keeps the size its form gives; a window made smaller, or a screen too small for it
    // (a large scale factor), scrolls it rather than cutting it off.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("clientScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAlignment(Qt::AlignCenter);
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("client"));
    QFont font = client->font();
    font.setPixelSize(kFormFontPixels);
    client->setFont(font);
    client->setFixedSize(toPixels(widthTwips), toPixels(heightTwips));
    scroll->setWidget(client);
    layout->addWidget(scroll);
    setSizeGripEnabled(true);
    m_client = client;
    return client;
}

void ModalFormDialog::fitToClient() {
    if (!m_client)
        return;
    QSize wanted = m_client->size();
    if (QWidget* bar = layout()->menuBar())
        wanted.rheight() += bar->sizeHint().height();
    resize(wanted.boundedTo(screenRoom(this)));
    rememberPlacement(this, objectName());
}

} // namespace hdv::ui

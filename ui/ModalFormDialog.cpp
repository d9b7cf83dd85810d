#include "ui/ModalFormDialog.h"

#include "ui/WindowPlacement.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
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

QWidget* ModalFormDialog::addClientArea(ClientScroll scroll) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("client"));
    QFont font = client->font();
    font.setPixelSize(kFormFontPixels);
    client->setFont(font);
    m_scrolls = scroll == ClientScroll::WhenLargerThanTheScreen;
    if (m_scrolls) {
        // The client grows with the window; on a screen too small for it (a large scale factor) it
        // scrolls rather than being cut off.
        auto* area = new QScrollArea(this);
        area->setObjectName(QStringLiteral("clientScroll"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setWidget(client);
        layout->addWidget(area);
    } else {
        client->setParent(this);
        layout->addWidget(client);
    }
    setSizeGripEnabled(true);
    m_client = client;
    return client;
}

void ModalFormDialog::fitToClient() {
    if (!m_client)
        return;
    const QSize room = screenRoom(this);
    QSize menu;
    if (QWidget* bar = layout()->menuBar())
        menu = bar->sizeHint();
    const auto withMenu = [&menu](QSize client) {
        return QSize(std::max(client.width(), menu.width()), client.height() + menu.height());
    };
    if (m_scrolls) {
        // A scroll area asks for little; the window asks for its whole client, and may be made no smaller
        // than that unless the screen is smaller, where the client scrolls (and the scroll bar takes room).
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const auto withBars = [&room, bar](QSize size) {
            const bool tall = size.height() > room.height();
            const bool wide = size.width() > room.width();
            return (size + QSize(tall ? bar : 0, wide ? bar : 0)).boundedTo(room);
        };
        setMinimumSize(withBars(withMenu(m_client->minimumSizeHint())));
        resize(withBars(withMenu(m_client->sizeHint())).expandedTo(minimumSize()));
    } else {
        resize(sizeHint().expandedTo(minimumSizeHint()).boundedTo(room));
    }
    rememberPlacement(this, objectName());
}

} // namespace hdv::ui

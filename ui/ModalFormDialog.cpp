/*
 * Keeps a modal dialog tied to a core window through two callbacks: one asks whether the core has
 * closed, the other runs its close box. addClientArea must run before fitToClient, which does
 * nothing without a client.
 */
#include "ui/ModalFormDialog.h"

#include "ui/WindowPlacement.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace hdv::ui {

ModalFormDialog::ModalFormDialog(std::function<bool()> closed, std::function<void()> closeBox,
                                 QWidget* parent)
    : QDialog(parent), m_closed(std::move(closed)), m_closeBox(std::move(closeBox)) {
    setModal(true);
}

void ModalFormDialog::reject() {
    // The core's way out runs only while the core is still open; the dialog then ends whatever the
    // core decided.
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

QWidget* ModalFormDialog::addClientArea() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    QFont font = client->font();
    font.setPixelSize(kFormFontPixels);
    client->setFont(font);
    layout->addWidget(client);
    setSizeGripEnabled(true);
    m_client = client;
    return client;
}

void ModalFormDialog::fitToClient() {
    if (!m_client)
        return;
    // The asked-for size, raised to at least the minimum, then capped at the room the screen
    // leaves.
    resize(sizeHint().expandedTo(minimumSizeHint()).boundedTo(screenRoom(this)));
    rememberPlacement(this, objectName());
}

} // namespace hdv::ui

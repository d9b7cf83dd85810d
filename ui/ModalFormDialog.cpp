#include "ui/ModalFormDialog.h"

#include "ui/Twips.h"

#include <QKeyEvent>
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
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    QFont font = client->font();
    font.setPixelSize(kFormFontPixels);
    client->setFont(font);
    client->setFixedSize(toPixels(widthTwips), toPixels(heightTwips));
    layout->addWidget(client);
    return client;
}

} // namespace hdv::ui

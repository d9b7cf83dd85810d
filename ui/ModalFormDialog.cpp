#include "ui/ModalFormDialog.h"

#include <QKeyEvent>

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

} // namespace hdv::ui

/*
 * Shows a modal dialog that asks one question and takes one line of answer. ask builds the dialog
 * on the stack, runs exec and reads answer, which gives the text only when the dialog ended
 * accepted. OK and Cancel are wired to accept and reject. Any other way out, such as Escape or the
 * close box, leaves the result rejected and the answer empty.
 */
#include "ui/EnterDataDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hdv::ui {

EnterDataDialog::EnterDataDialog(const QString& question, QWidget* parent, const QString& initialText)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmEnterData"));
    setWindowTitle(QStringLiteral("Additional Data Needed"));
    setModal(true);

    LblQuestion = new QLabel(question, this);
    LblQuestion->setObjectName(QStringLiteral("LblQuestion"));
    LblQuestion->setWordWrap(true);
    // The field holds the current value, selected, so that typing replaces it and OK keeps it.
    txtInput = new QLineEdit(initialText, this);
    txtInput->selectAll();
    txtInput->setAccessibleName(question);
    txtInput->setObjectName(QStringLiteral("txtInput"));
    btn_OK = new QPushButton(QStringLiteral("OK"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));

    // Enter in the input line is OK; Escape and the close box are Cancel.
    btn_OK->setDefault(true);
    // Cancel does not become the default when it has focus, so Enter always means OK.
    btn_OK->setAutoDefault(true);
    btn_Cancel->setAutoDefault(false);
    connect(btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(btn_OK, QDialogButtonBox::AcceptRole);
    buttons->addButton(btn_Cancel, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblQuestion);
    layout->addWidget(txtInput);
    layout->addWidget(buttons);
    setMinimumWidth(320);
    // Focus is set last so the dialog opens with the cursor in the selected text.
    txtInput->setFocus();
}

std::optional<QString> EnterDataDialog::answer() const {
    // Before exec, and after any way out but OK, the result is not Accepted, so no text is
    // returned.
    if (result() != QDialog::Accepted)
        return std::nullopt;
    return txtInput->text();
}

std::optional<QString> EnterDataDialog::ask(const QString& question, QWidget* parent,
                                            const QString& initialText) {
    EnterDataDialog dialog(question, parent, initialText);
    dialog.exec();
    return dialog.answer();
}

} // namespace hdv::ui

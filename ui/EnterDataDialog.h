#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace hdv::ui {

/// The data-entry dialog (frmEnterData): a question, one line of input, OK and Cancel.
class EnterDataDialog : public QDialog {
    Q_OBJECT
public:
    EnterDataDialog(const QString& question, QWidget* parent = nullptr, const QString& initialText = {});

    /// The typed text after OK; empty after Cancel or the close box.
    QString answer() const;

    /// Shows the dialog modally and returns the answer.
    static QString ask(const QString& question, QWidget* parent = nullptr, const QString& initialText = {});

    QLabel* LblQuestion = nullptr;
    QLineEdit* txtInput = nullptr;
    QPushButton* btn_OK = nullptr;
    QPushButton* btn_Cancel = nullptr;
};

} // namespace hdv::ui

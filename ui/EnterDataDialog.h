#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace hdv::ui {

/// The data-entry dialog (frmEnterData): a question, one line of input, OK and Cancel.
class EnterDataDialog : public QDialog {
    Q_OBJECT
public:
    EnterDataDialog(const QString& question, QWidget* parent = nullptr, const QString& initialText = {});

    /// The typed text after OK; nothing after Cancel, Escape or the close box.
    std::optional<QString> answer() const;

    /// Shows the dialog modally and returns the answer.
    static std::optional<QString> ask(const QString& question, QWidget* parent = nullptr,
                                      const QString& initialText = {});

    QLabel* LblQuestion = nullptr;
    QLineEdit* txtInput = nullptr;
    QPushButton* btn_OK = nullptr;
    QPushButton* btn_Cancel = nullptr;
};

} // namespace hdv::ui

#pragma once

#include "core/Operator.h"

#include <QPointer>
#include <QWidget>

namespace hdv::ui {

/// The operator's questions as Qt dialogs, owned by the given parent window (none until the main window
/// exists: the program's services are made before the window).
class QtOperator final : public Operator {
public:
    explicit QtOperator(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParentWindow(QWidget* parent) { m_parent = parent; }

    bool askOkCancel(const QString& text, const QString& title) override;
    void message(const QString& text, const QString& title) override;
    std::optional<QString> enterData(const QString& question, const QString& initialText = {}) override;
    QString openFileName(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& folder, const QString& filter) override;
    void beep() override;
    void showSplash() override;

private:
    QPointer<QWidget> m_parent;
};

/// Where the open-file dialog starts for a stored bitmap path: the file itself while it exists, else its
/// folder while that exists, else the dialog's own default (empty).
QString OpenDialogStart(const QString& storedPath);

/// Documents and programs through the desktop: the associated program, or a program with an argument list.
class QtShell final : public Shell {
public:
    bool openDocument(const QString& path) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
};

} // namespace hdv::ui

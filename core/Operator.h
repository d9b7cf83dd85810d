#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace hdv {

/// The questions the program asks the operator. The program shows Qt dialogs; tests script the answers.
class Operator {
public:
    virtual ~Operator() = default;
    /// OK/Cancel question; true for OK.
    virtual bool askOkCancel(const QString& text, const QString& title) = 0;
    /// A plain message with an OK button.
    virtual void message(const QString& text, const QString& title) = 0;
    /// The data-entry dialog, its field holding initialText: the field's text after OK (which may be empty),
    /// nothing when the operator cancelled.
    virtual std::optional<QString> enterData(const QString& question, const QString& initialText = {}) = 0;
    /// Open and save dialogs; empty when cancelled. The filter is in Qt's form ("BMP Files (*.bmp);;All Files
    /// (*)").
    virtual QString openFileName(const QString& title, const QString& folder, const QString& filter) = 0;
    virtual QString saveFileName(const QString& title, const QString& folder, const QString& filter) = 0;
    virtual void beep() = 0;
    /// The splash window, shown modally until it closes itself or is dismissed.
    virtual void showSplash() = 0;
};

/// Documents and programs started on the operator's behalf.
class Shell {
public:
    virtual ~Shell() = default;
    /// Opens a document with its associated program; false when that failed.
    virtual bool openDocument(const QString& path) = 0;
    /// Starts a program with an argument list (never through a shell); false when it could not start.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
};

} // namespace hdv

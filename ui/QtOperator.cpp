/*
 * Answers the core's operator questions with Qt's standard message, input and file dialogs,
 * parented to whatever window was last set, and reaches the desktop through QDesktopServices and
 * QProcess. OpenDialogStart picks where the open dialog begins from a stored path.
 */
#include "ui/QtOperator.h"

#include "ui/EnterDataDialog.h"
#include "ui/SplashWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace hdv::ui {

bool QtOperator::askOkCancel(const QString& text, const QString& title) {
    // Ok is the default button; any answer but Ok counts as no.
    return QMessageBox::question(m_parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) == QMessageBox::Ok;
}

void QtOperator::message(const QString& text, const QString& title) {
    QMessageBox::information(m_parent, title, text, QMessageBox::Ok);
}

std::optional<QString> QtOperator::enterData(const QString& question, const QString& initialText) {
    return EnterDataDialog::ask(question, m_parent, initialText);
}

QString OpenDialogStart(const QString& storedPath) {
    // No stored path leaves the dialog at its own default start.
    if (storedPath.isEmpty())
        return {};
    const QFileInfo file(storedPath);
    // A stored file that is still there is selected; one that has gone leaves the dialog in its folder.
    if (file.exists())
        return file.absoluteFilePath();
    const QDir folder = file.absoluteDir();
    // With the folder gone too, the start is empty.
    return folder.exists() ? folder.absolutePath() : QString();
}

QString QtOperator::openFileName(const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(m_parent, title, OpenDialogStart(folder), filter);
}

QString QtOperator::saveFileName(const QString& title, const QString& folder, const QString& filter) {
    // The save dialog takes the folder as given, without the checks the open dialog's start gets.
    return QFileDialog::getSaveFileName(m_parent, title, folder, filter);
}

void QtOperator::beep() {
    QApplication::beep();
}

void QtOperator::showSplash() {
    SplashWindow splash(m_parent);
    // Blocks until the splash window closes.
    splash.exec();
}

bool QtShell::openDocument(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtShell::startProgram(const QString& program, const QStringList& arguments) {
    // The program runs on its own; the result says only whether it started.
    return QProcess::startDetached(program, arguments);
}

} // namespace hdv::ui

/*
 * Serves the Help menu. The user guide is looked up under a fixed file name in the program folder
 * and handed to the shell, and the About window's captions are filled once at construction. The
 * System Info button starts hidden; each mnuAbout_Click searches for a tool and shows the button
 * only when one is found. cmdSysInfo_Click starts the path that search stored, and does nothing
 * before a search has found one.
 */
#include "control/HelpMenu.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace hdv {

HelpMenu::HelpMenu(ErrorFrame& errors, Shell& shell, QString programFolder)
    : m_errors(errors), m_shell(shell), m_programFolder(std::move(programFolder)) {
    m_about.window.caption = QStringLiteral("About HDVistrel");
    m_about.lblTitle.caption = QStringLiteral("HDVistrel");
    m_about.lblVersion.caption = QStringLiteral("Version " HDV_VERSION);
    m_about.lblDescription.caption =
        QStringLiteral("Operator's control program for RORU and QX video logo generators on an RS-232 line.");
    m_about.cmdSysInfo.caption = QStringLiteral("&System Info...");
    m_about.cmdSysInfo.visible = false;
    m_about.cmdOK.caption = QStringLiteral("OK");
}

QStringList HelpMenu::SystemInfoTools() {
#ifdef Q_OS_WIN
    return {QStringLiteral("msinfo32")};
#else
    // Searched in this order; the first one found is used.
    return {QStringLiteral("hardinfo2"),           QStringLiteral("hardinfo"),
            QStringLiteral("kinfocenter"),         QStringLiteral("gnome-system-monitor"),
            QStringLiteral("mate-system-monitor"), QStringLiteral("plasma-systemmonitor"),
            QStringLiteral("xfce4-taskmanager"),   QStringLiteral("lshw-gtk")};
#endif
}

QString HelpMenu::FindSystemInfoTool(const QStringList& searchPaths) {
    for (const QString& tool : SystemInfoTools()) {
        // With an empty list, findExecutable searches the system PATH.
        const QString path = QStandardPaths::findExecutable(tool, searchPaths);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

void HelpMenu::mnuUserGuide_Click() {
    const QString path = QDir(m_programFolder).filePath(QString::fromLatin1(kUserGuide));
    // Checked first, so a missing file gets its own message instead of the generic open failure
    // below.
    if (!QFileInfo(path).isFile()) {
        m_errors.ShowError(
            QStringLiteral("The user guide %1 is not in the program's folder (%2).")
                .arg(QString::fromLatin1(kUserGuide), QDir::toNativeSeparators(m_programFolder)),
            QStringLiteral("mnuUserGuide_Click"));
        return;
    }
    if (!m_shell.openDocument(path))
        m_errors.ShowError(QStringLiteral("No program could open the user guide %1. A PDF viewer is needed.")
                               .arg(QDir::toNativeSeparators(path)),
                           QStringLiteral("mnuUserGuide_Click"));
}

void HelpMenu::mnuAbout_Click() {
    // Looked for at every opening, so a tool installed while the program runs is offered.
    m_tool = FindSystemInfoTool(m_toolSearchPaths);
    m_about.cmdSysInfo.visible = !m_tool.isEmpty();
}

void HelpMenu::cmdSysInfo_Click() {
    if (m_tool.isEmpty())
        return;
    // The tool is started without arguments; a failed start is reported and not retried.
    if (!m_shell.startProgram(m_tool, {}))
        m_errors.ShowError(QStringLiteral("The system information tool %1 could not be started.")
                               .arg(QDir::toNativeSeparators(m_tool)),
                           QStringLiteral("cmdSysInfo_Click"));
}

} // namespace hdv

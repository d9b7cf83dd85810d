#pragma once

#include "core/Operator.h"
#include "core/form/AboutForm.h"
#include "link/ErrorFrame.h"

#include <QString>
#include <QStringList>

namespace hdv {

/// The Help menu's own entries: the user guide and the About window with its system-information launcher.
class HelpMenu {
public:
    HelpMenu(ErrorFrame& errors, Shell& shell, QString programFolder);

    /// The folder the user guide is looked for in: the program's own.
    void setProgramFolder(QString folder) { m_programFolder = std::move(folder); }
    const QString& programFolder() const { return m_programFolder; }
    /// Where the system-information tool is looked for; empty means the system's search path.
    void setToolSearchPaths(QStringList paths) { m_toolSearchPaths = std::move(paths); }

    /// Opens the user guide with the program the desktop associates with it.
    void mnuUserGuide_Click();

    /// Prepares the About window; the window then shows about().
    void mnuAbout_Click();
    const AboutForm& about() const { return m_about; }
    void cmdSysInfo_Click();

    /// The first installed system-information tool, as a full path; empty when there is none.
    static QString FindSystemInfoTool(const QStringList& searchPaths = {});
    /// The tools looked for, in order of preference.
    static QStringList SystemInfoTools();

    static constexpr const char* kUserGuide = "RORU-Manual.pdf";

private:
    ErrorFrame& m_errors;
    Shell& m_shell;
    QString m_programFolder;
    QStringList m_toolSearchPaths;
    QString m_tool;
    AboutForm m_about;
};

} // namespace hdv

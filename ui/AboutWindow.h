#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace hdv {
class Vistrel;
}

namespace hdv::ui {

/// The About window (frmAbout): the program's name and version, and a launcher for the platform's
/// system-information tool when one is installed.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    AboutWindow(Vistrel& vistrel, QWidget* parent = nullptr);

    /// "&About" on the main window's Help menu: prepares the form and shows the window modally.
    static void open(Vistrel& vistrel, QWidget* parent);

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QPushButton* cmdSysInfo = nullptr;
    QPushButton* cmdOK = nullptr;
};

} // namespace hdv::ui

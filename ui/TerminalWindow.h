#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hdv {
class Terminal;
class Vistrel;
} // namespace hdv

namespace hdv::ui {

/// The terminal window (frmTerm). It exists for the main window's whole life and shows or hides itself as
/// the core's terminal form says; the core opens it from the Help menu's "Terminal".
class TerminalWindow : public QWidget {
    Q_OBJECT
public:
    TerminalWindow(Vistrel& vistrel, QWidget* mainWindow);

    /// Copies the terminal form onto the window; runs on every change of the core.
    void render();

    QPlainTextEdit* RichTextBox1 = nullptr;
    QLineEdit* txtKbd = nullptr;
    std::array<QPushButton*, 4> Command1{};
    QCheckBox* chkTimes = nullptr;
    QCheckBox* chkHex = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeBesideMainWindow();

    Vistrel& m_vistrel;
    Terminal& m_terminal;
    std::uint64_t m_logGeneration = 0;
    std::uint64_t m_focusGeneration = 0;
    std::uint64_t m_raiseGeneration = 0;
};

} // namespace hdv::ui

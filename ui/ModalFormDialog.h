#pragma once

#include <QDialog>
#include <functional>

class QKeyEvent;

namespace hdv::ui {

/// A modal window over a core window that decides for itself when it is closed. Only the window's own
/// buttons and its close box end it: the close box runs the window's way out (its EXIT or Cancel), and
/// Escape does nothing.
class ModalFormDialog : public QDialog {
    Q_OBJECT
public:
    ModalFormDialog(std::function<bool()> closed, std::function<void()> closeBox, QWidget* parent);

public Q_SLOTS:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    /// After an operator event: ends the dialog once the core window has closed.
    void acceptIfClosed();
    /// The dialog's client area: a widget named "client", in the program's form font, filling the dialog.
    /// The window lays its controls out on it with Qt layouts.
    QWidget* addClientArea();
    /// Sizes the window to what its client (and menu bar) ask for within the screen, then applies the
    /// placement the operator left it in last time; the last step of a window's constructor. A window that
    /// may not fit a small screen gives way inside its client (the schedule editor's table scrolls).
    void fitToClient();

    static constexpr int kFormFontPixels = 11;

private:
    std::function<bool()> m_closed;
    std::function<void()> m_closeBox;
    QWidget* m_client = nullptr;
};

} // namespace hdv::ui

#pragma once

#include <QObject>
#include <QSize>
#include <QString>

class QRect;
class QTimer;
class QWidget;

namespace hdv {
class Settings;
}

namespace hdv::ui {

/// What the window system is assumed to add around a window (frame and title bar) until it is shown.
inline constexpr QSize kWindowFrameAllowance{16, 40};

/// The size a window may take on its screen: the available desktop area less room for the window frame.
QSize screenRoom(const QWidget* window);

/// Remembers a window's size and position in the settings store, in a group of its own ("WindowPlacement",
/// one key per window) beside the program's "FormInit" settings, which stay as they are. The remembered
/// placement is applied at once, within the available area of the screen it lies on (the initial place when
/// it lies on none); a move or resize is written a moment after it settles, and when the window hides.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    WindowPlacement(QWidget* window, Settings& settings, const QString& name);

    static constexpr const char* kSection = "WindowPlacement";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void save();
    /// Brings a restored place within the screen it lies on, or back to the initial one when it lies on none.
    void keepOnScreen(const QRect& initial);

    QWidget* m_window;
    Settings& m_settings;
    QString m_name;
    QTimer* m_settle;
    bool m_restoring = false;
};

/// The store every window placement is kept in; the main window sets it when it is made. Until then (and
/// in tests that never set it) rememberPlacement() does nothing.
void setPlacementSettings(Settings* settings);
/// Remembers the window's placement under its name, in the store set above.
void rememberPlacement(QWidget* window, const QString& name);

} // namespace hdv::ui

#pragma once

#include <QObject>
#include <QPalette>
#include <QString>

class QAction;

namespace hdv {
class Settings;
} // namespace hdv

namespace hdv::ui {

/// The dark theme for dark control rooms: Fusion with a dark palette for the whole program, chosen in the
/// View menu and stored, so the window starts in it. Turned off, the style and palette the program had before
/// any theme was applied come back (a window opened later in the same run does not take the dark look for
/// the program's own).
class DarkTheme : public QObject {
    Q_OBJECT
public:
    explicit DarkTheme(Settings& settings, QObject* parent = nullptr);

    bool on() const { return m_on; }
    QAction* action() const { return m_action; }
    void set(bool on);

    /// The dark palette: light text on dark grey, a blue highlight, and disabled text still legible.
    static QPalette Palette();

Q_SIGNALS:
    void changed(bool on);

private:
    void apply();

    Settings& m_settings;
    QAction* m_action = nullptr;
    bool m_on = false;
};

} // namespace hdv::ui

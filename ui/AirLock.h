#pragma once

#include <QObject>
#include <vector>

class QAction;
class QWidget;

namespace hdv {
class Operator;
class Settings;
} // namespace hdv

namespace hdv::ui {

/// The operator's lock on the window's air controls: while it holds, no stray click or key in the window
/// changes what is on air. Locking takes effect at once; unlocking asks first. The choice is stored, so a
/// station can start locked. The scheduler and the command-line tool are not the window: they go on.
class AirLock : public QObject {
    Q_OBJECT
public:
    AirLock(Settings& settings, Operator& ask, QObject* parent = nullptr);

    bool locked() const { return m_locked; }
    /// "Lock air controls": checked while locked; choosing it again asks before unlocking.
    QAction* action() const { return m_action; }
    void lock();
    /// Unlocks once the operator confirms; false when they kept the lock.
    bool unlock();

    /// A control of the window that changes what is on air, and whether the form has it enabled.
    struct Control {
        QWidget* widget = nullptr;
        QAction* action = nullptr;
        bool enabledByForm = true;
    };
    /// While locked every control is disabled, whatever the form says; unlocked, each is as the form has it.
    void apply(const std::vector<Control>& controls) const;

Q_SIGNALS:
    void changed(bool locked);

private:
    void set(bool locked);

    Settings& m_settings;
    Operator& m_ask;
    QAction* m_action = nullptr;
    bool m_locked = false;
};

} // namespace hdv::ui

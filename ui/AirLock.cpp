#include "ui/AirLock.h"

#include "core/Operator.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/Settings.h"

#include <QAction>
#include <QWidget>

namespace hdv::ui {

AirLock::AirLock(Settings& settings, Operator& ask, QObject* parent)
    : QObject(parent), m_settings(settings), m_ask(ask) {
    m_action = new QAction(QStringLiteral("&Lock air controls"), this);
    m_action->setObjectName(QStringLiteral("mnuAirLock"));
    m_action->setCheckable(true);
    m_action->setToolTip(
        QStringLiteral("Disable TAKE, the logo choice, the sliders, Send Logo, Erase and the "
                       "schedule send in this window until unlocked"));
    m_locked = m_settings.readTrueTest(settings::AirControlsLocked);
    m_action->setChecked(m_locked);
    // The action's own check mark toggles before the handler runs: it is put back to the lock's state,
    // which changes only through lock() and unlock().
    connect(m_action, &QAction::triggered, this, [this] {
        if (m_locked)
            unlock();
        else
            lock();
        m_action->setChecked(m_locked);
    });
}

void AirLock::lock() {
    set(true);
}

bool AirLock::unlock() {
    if (!m_locked)
        return true;
    if (!m_ask.askOkCancel(
            QStringLiteral("Unlock the air controls? TAKE, the logo choice and the sliders act "
                           "on air again at a click."),
            QStringLiteral("Unlock air controls")))
        return false;
    set(false);
    return true;
}

void AirLock::set(bool locked) {
    if (m_locked == locked)
        return;
    m_locked = locked;
    m_settings.writeBool(settings::AirControlsLocked, locked);
    m_action->setChecked(locked);
    Q_EMIT changed(locked);
}

void AirLock::apply(const std::vector<Control>& controls) const {
    for (const Control& c : controls) {
        const bool enabled = c.enabledByForm && !m_locked;
        if (c.widget && c.widget->isEnabled() != enabled)
            c.widget->setEnabled(enabled);
        // A hidden action always reads as disabled, yet keeps the value it was given for when it shows
        // again: it is always given one.
        if (c.action)
            c.action->setEnabled(enabled);
    }
}

} // namespace hdv::ui

/*
 * Backs the timer and event-pump interfaces with Qt. QtTimer wraps a QTimer and forwards each
 * timeout to fire(), so the handler set on the Timer runs on the event loop of the thread that
 * created it. QtEventPump runs one step of the Qt event loop, either waiting for the next event or
 * only draining what is pending.
 */
#include "core/time/QtTime.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace hdv {
namespace {

class QtTimer final : public Timer {
public:
    QtTimer(const QString& name, int interval) {
        m_timer.setObjectName(name);
        m_timer.setInterval(interval);
        m_timer.setTimerType(Qt::PreciseTimer);
        // The lambda captures this. The connection lives only as long as m_timer, which is
        // destroyed together with the QtTimer.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { fire(); });
    }
    void setEnabled(bool enabled) override {
        // Enabling a timer that is already running does not restart it, so its period keeps
        // counting from the first enable.
        if (enabled && !m_timer.isActive())
            m_timer.start();
        else if (!enabled)
            m_timer.stop();
    }
    bool isEnabled() const override { return m_timer.isActive(); }
    void setInterval(int milliseconds) override {
        m_timer.setInterval(milliseconds);
        // Restarting an active timer makes the new period count from now, as the Timer contract
        // requires.
        if (m_timer.isActive())
            m_timer.start();
    }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<Timer> QtTimerService::createTimer(const QString& name, int intervalMilliseconds) {
    return std::make_unique<QtTimer>(name, intervalMilliseconds);
}

void QtEventPump::pump() {
    // The 25 ms tick is always running, so waiting for the next event never blocks for long.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtEventPump::pumpPending() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace hdv

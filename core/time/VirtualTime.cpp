/*
 * Keeps a count of elapsed virtual milliseconds and a list of raw pointers to the timers it
 * created. advance() repeatedly picks the enabled timer that falls due earliest, sets time to that
 * moment and fires it, until no timer falls due by the target. Timers and the VirtualTime may be
 * destroyed in either order: a timer removes itself from the list, and the VirtualTime detaches
 * the timers that outlive it.
 */
#include "core/time/VirtualTime.h"

#include <algorithm>
#include <limits>

namespace hdv {

class VirtualTime::VirtualTimer final : public Timer {
public:
    // An interval below 1 is raised to 1. A re-arming timer therefore always moves its due time
    // forward, so advance() cannot loop forever at one instant.
    VirtualTimer(VirtualTime& time, int interval) : m_time(&time), m_interval(std::max(1, interval)) {}
    ~VirtualTimer() override {
        if (m_time)
            std::erase(m_time->m_timers, this);
    }
    void setEnabled(bool enabled) override {
        // Only the step from disabled to enabled sets a due time. Enabling an enabled timer keeps
        // its pending due time.
        if (enabled && !m_enabled)
            m_due = now() + m_interval;
        m_enabled = enabled;
    }
    bool isEnabled() const override { return m_enabled; }
    void setInterval(int milliseconds) override {
        m_interval = std::max(1, milliseconds);
        if (m_enabled)
            m_due = now() + m_interval;
    }
    int interval() const override { return m_interval; }

    std::int64_t due() const { return m_due; }
    // The next due time is counted from the scheduled moment, so a 25 ms timer fires at 25, 50 and
    // 75 without drift. It is set before the handler runs, so the handler may still re-time or
    // disable its own timer.
    void fireAt(std::int64_t when) {
        m_due = when + m_interval;
        fire();
    }
    void detach() { m_time = nullptr; }

private:
    std::int64_t now() const { return m_time ? m_time->m_elapsed : 0; }

    VirtualTime* m_time;
    int m_interval;
    bool m_enabled = false;
    std::int64_t m_due = 0;
};

VirtualTime::VirtualTime(QDateTime start) : m_origin(std::move(start)) {}

VirtualTime::~VirtualTime() {
    for (VirtualTimer* timer : m_timers)
        timer->detach();
}

QDateTime VirtualTime::now() const {
    return m_origin.addMSecs(m_elapsed);
}

std::unique_ptr<Timer> VirtualTime::createTimer(const QString&, int intervalMilliseconds) {
    auto timer = std::make_unique<VirtualTimer>(*this, intervalMilliseconds);
    m_timers.push_back(timer.get());
    return timer;
}

void VirtualTime::pump() {
    advance(kTickMilliseconds);
}

void VirtualTime::advance(std::int64_t milliseconds) {
    const std::int64_t target = m_elapsed + milliseconds;
    for (;;) {
        VirtualTimer* next = nullptr;
        std::int64_t nextDue = std::numeric_limits<std::int64_t>::max();
        for (VirtualTimer* timer : m_timers) {
            // The strict comparison keeps the earliest-created timer when several are due at the
            // same moment.
            if (timer->isEnabled() && timer->due() < nextDue) {
                nextDue = timer->due();
                next = timer;
            }
        }
        if (!next || nextDue > target)
            break;
        // std::max keeps elapsed time from moving backwards when a due time lies behind the
        // current time.
        m_elapsed = std::max(m_elapsed, nextDue);
        next->fireAt(nextDue);
    }
    m_elapsed = target;
}

void VirtualTime::setNow(const QDateTime& when) {
    // Shifts the origin so that now() returns when at once, while elapsed time and every due time
    // stay as they were.
    m_origin = when.addMSecs(-m_elapsed);
}

} // namespace hdv

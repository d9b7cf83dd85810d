#pragma once

#include "core/time/Clock.h"
#include "core/time/TimerService.h"

#include <QDateTime>
#include <cstdint>
#include <vector>

namespace hdv {

/// Virtual time for tests and offline runs: a clock, the timers and the event pump in one.
/// advance() moves time forward and fires every timer that falls due, in time order (ties in creation
/// order); a handler may enable, disable or re-time any timer, including its own.
class VirtualTime final : public Clock, public TimerService, public EventPump {
public:
    explicit VirtualTime(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(12, 0, 0)));
    ~VirtualTime() override;

    QDateTime now() const override;
    /// Virtual time passed: setNow() moves the wall clock without it, as a clock jump does.
    std::int64_t steadyMilliseconds() const override { return m_elapsed; }
    std::unique_ptr<Timer> createTimer(const QString& name, int intervalMilliseconds) override;
    /// One pump is one 25 ms tick of virtual time.
    void pump() override;
    /// Nothing is pending in virtual time: timers fire only when time advances.
    void pumpPending() override {}

    void advance(std::int64_t milliseconds);
    void advanceTicks(int ticks) { advance(std::int64_t(ticks) * kTickMilliseconds); }
    void setNow(const QDateTime& when);
    std::int64_t elapsedMilliseconds() const { return m_elapsed; }

    static constexpr int kTickMilliseconds = 25;

private:
    class VirtualTimer;
    friend class VirtualTimer;

    QDateTime m_origin;
    std::int64_t m_elapsed = 0;
    std::vector<VirtualTimer*> m_timers;
};

} // namespace hdv

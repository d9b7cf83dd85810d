#pragma once

#include "core/time/Clock.h"
#include "core/time/TimerService.h"

#include <QElapsedTimer>

namespace hdv {

class QtClock final : public Clock {
public:
    QtClock() { m_steady.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    /// The monotonic clock, which on Linux does not count suspended time.
    std::int64_t steadyMilliseconds() const override { return m_steady.elapsed(); }

private:
    QElapsedTimer m_steady;
};

/// Timers backed by QTimer on the calling thread's event loop.
class QtTimerService final : public TimerService {
public:
    std::unique_ptr<Timer> createTimer(const QString& name, int intervalMilliseconds) override;
};

class QtEventPump final : public EventPump {
public:
    void pump() override;
    void pumpPending() override;
};

} // namespace hdv

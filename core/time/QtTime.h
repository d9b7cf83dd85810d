#pragma once

#include "core/time/Clock.h"
#include "core/time/TimerService.h"

namespace hdv {

class QtClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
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

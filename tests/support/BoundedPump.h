#pragma once

#include "core/time/TimerService.h"

#include <QString>

namespace hdv::test {

/// Thrown out of a wait that ran past its budget. It is no std::exception on purpose: the program catches
/// those and carries on, and a wait that never ends must end the test instead.
struct WaitBudgetExceeded {
    QString what;
};

/// The pump handed to the program in tests. The program's cooperative waits end on its own timers and
/// events; with a timer hook or an event broken, such a wait would pump for ever and only the test
/// runner's time-out would end it. This pump counts the ticks it runs and, past a budget no test needs,
/// fails the test with a message saying so and throws WaitBudgetExceeded out of the wait.
class BoundedPump final : public EventPump {
public:
    /// One virtual hour of 25 ms ticks: far more than the longest transfer a test runs.
    static constexpr int kDefaultTicks = 144000;

    explicit BoundedPump(EventPump& inner, int maxTicks = kDefaultTicks)
        : m_inner(inner), m_maxTicks(maxTicks) {}

    void pump() override;
    void pumpPending() override { m_inner.pumpPending(); }

    int ticks() const { return m_ticks; }

private:
    EventPump& m_inner;
    int m_maxTicks;
    int m_ticks = 0;
    bool m_exceeded = false;
};

} // namespace hdv::test

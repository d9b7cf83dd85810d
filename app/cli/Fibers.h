#pragma once

#include "core/time/QtTime.h"
#include "core/time/TimerService.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace hdv::cli {

/// Runs several routines that wait by pumping events (a program core driving its device) side by side on
/// one thread. Each routine has a stack of its own; a wait hands control back here, the thread's one event
/// loop runs once, and every waiting routine gets its turn again. So a routine's waits never nest inside
/// another's, and a long wait of one never stalls the others.
class FiberScheduler {
public:
    FiberScheduler();
    ~FiberScheduler();
    FiberScheduler(const FiberScheduler&) = delete;
    FiberScheduler& operator=(const FiberScheduler&) = delete;

    /// The routine starts on run().
    void add(std::function<void()> routine);
    /// Runs every routine to its end; rethrows the first exception one of them let out.
    void run();
    /// From a routine: lets the event loop and the other routines run, then returns. waitForEvents blocks
    /// the loop until an event arrives (the cores' ticks guarantee one soon); otherwise only pending events
    /// run. Outside a routine (an event handler that waits) the events run here, as a plain pump would.
    void yield(bool waitForEvents);
    bool insideRoutine() const { return m_current != nullptr; }

private:
    struct Fiber;
    static void entry();
    void resume(Fiber& fiber);
    /// One turn of the thread's event loop, through the program's Qt event pump.
    void turnLoop(bool waitForEvents);

    std::vector<std::unique_ptr<Fiber>> m_fibers;
    struct MainContext;
    std::unique_ptr<MainContext> m_main;
    QtEventPump m_loop;
    Fiber* m_current = nullptr;
    bool m_onlyPending = false;
};

/// The event pump of one core in a fleet: every wait of the core is a turn of the scheduler.
class FiberPump final : public EventPump {
public:
    explicit FiberPump(FiberScheduler& scheduler) : m_scheduler(scheduler) {}
    void pump() override { m_scheduler.yield(true); }
    void pumpPending() override { m_scheduler.yield(false); }

private:
    FiberScheduler& m_scheduler;
};

} // namespace hdv::cli

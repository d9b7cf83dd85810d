#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace hdv {

/// A periodic timer with the semantics of a window timer: while enabled it fires every interval,
/// counted from the moment it was enabled or its interval was changed. Handlers run on the UI thread.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    /// Changing the interval of an enabled timer restarts its period.
    virtual void setInterval(int milliseconds) = 0;
    virtual int interval() const = 0;
    void setHandler(std::function<void()> handler) { m_handler = std::move(handler); }

protected:
    void fire() {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

/// Creates every timer of the program, so that tests can run them in virtual time.
class TimerService {
public:
    virtual ~TimerService() = default;
    /// The timer starts disabled.
    virtual std::unique_ptr<Timer> createTimer(const QString& name, int intervalMilliseconds) = 0;
};

/// One step of a cooperative wait: lets pending events run and returns. In the program it blocks until
/// the next event arrives (at most one tick), so a wait never spins a core; in tests it advances one tick.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void pump() = 0;
    /// Lets the events that are already pending run and returns at once, never waiting for the next one:
    /// for long computations that keep the window working. In virtual time no time passes.
    virtual void pumpPending() = 0;
};

} // namespace hdv

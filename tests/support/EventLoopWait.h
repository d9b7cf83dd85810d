#pragma once

// Waiting on the real event loop, for tests and benchmarks whose bytes move through a pseudo-terminal:
// the only place outside the program's own pump that runs Qt's event loop by hand. Header-only, so the
// benchmarks use it without the test framework.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace hdv::test {

/// Runs the event loop until the condition holds or the time is up; returns whether it holds. Each round
/// blocks until the next event (a short timer bounds the block), so a wait never spins a core and a
/// pseudo-terminal's bytes are taken as soon as they arrive.
inline bool runEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    if (done())
        return true;
    QTimer heartbeat;
    heartbeat.start(2);
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

/// Runs the event loop for this long: what is already on its way (queued events, bytes in a terminal) has
/// its chance to arrive, for tests that show something does not happen.
inline void runEventsFor(int milliseconds) {
    runEventsUntil([] { return false; }, milliseconds);
}

/// Runs what is pending now (posted events, ready notifiers) and returns at once.
inline void runPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace hdv::test

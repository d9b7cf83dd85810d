// Where the program's start-up time goes, told when asked (the start-up benchmark asks).
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <vector>

namespace hdv {

/// Marks the phases of start-up and, once the watched window has painted for the first time, prints them on
/// standard error in one line: "startup: qt 21.0 ms, core 30.4 ms, ..., first paint 55.2 ms". Asked for by
/// the environment variable HDV_STARTUP_TRACE: the steady clock's nanoseconds at which the process was
/// started (so the time before main() counts); anything else ("1") counts from the first mark.
/// Without the variable every call does nothing.
class StartupTrace : public QObject {
public:
    StartupTrace();
    bool enabled() const { return m_enabled; }
    void mark(const char* phase);
    /// Marks "first paint" and prints the line when `window` first paints.
    void reportOnFirstPaint(QObject* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Mark {
        const char* phase;
        Clock::time_point at;
    };
    bool m_enabled = false;
    Clock::time_point m_origin;
    std::vector<Mark> m_marks;
};

} // namespace hdv

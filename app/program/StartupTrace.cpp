/*
 * Records the phases of start-up against one origin and, on the watched window's first paint,
 * prints them all in one line to standard error. The constructor reads the variable once, picks
 * the origin and marks "main"; mark() appends only while enabled; reportOnFirstPaint installs this
 * object as the window's event filter, and the first Paint event removes the filter, adds "first
 * paint" and prints.
 */
#include "app/program/StartupTrace.h"

#include <QEvent>
#include <cstdio>
#include <cstdlib>

namespace hdv {

StartupTrace::StartupTrace() {
    const char* asked = std::getenv("HDV_STARTUP_TRACE");
    m_enabled = asked != nullptr;
    if (!m_enabled)
        return;
    char* end = nullptr;
    const long long spawned = std::strtoll(asked, &end, 10);
    const Clock::time_point now = Clock::now();
    const Clock::time_point start{std::chrono::nanoseconds(spawned)};
    // Only a start moments ago is the process's own; "1" or a stale figure counts from here.
    const bool startGiven =
        end != asked && *end == '\0' && start <= now && now - start < std::chrono::minutes(1);
    m_origin = startGiven ? start : now;
    mark("main");
}

void StartupTrace::mark(const char* phase) {
    if (m_enabled)
        m_marks.push_back({phase, Clock::now()});
}

void StartupTrace::reportOnFirstPaint(QObject* window) {
    if (m_enabled)
        window->installEventFilter(this);
}

bool StartupTrace::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint)
        return false;
    watched->removeEventFilter(this);
    mark("first paint");
    QString line = QStringLiteral("startup:");
    for (const Mark& m : m_marks) {
        const double ms = std::chrono::duration<double, std::milli>(m.at - m_origin).count();
        line += QStringLiteral(" %1 %2 ms,").arg(QLatin1String(m.phase)).arg(ms, 0, 'f', 1);
    }
    // Drops the comma after the last entry; "main" and "first paint" are both marked whenever this
    // filter runs, so there is always one to drop.
    line.chop(1);
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
    // False, so the paint still reaches the window.
    return false;
}

} // namespace hdv

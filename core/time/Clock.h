#pragma once

#include <QDateTime>
#include <cstdint>

namespace hdv {

/// Local wall-clock time with milliseconds. The program reads the PC clock; tests read virtual time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    /// Milliseconds of time that really passed, from an arbitrary start: unlike now(), it never jumps when
    /// the wall clock is set, and it stands still while the PC sleeps. Comparing the two tells a clock
    /// jump from passing time.
    virtual std::int64_t steadyMilliseconds() const = 0;
};

} // namespace hdv

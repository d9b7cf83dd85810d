#pragma once

#include <QDateTime>

namespace hdv {

/// Local wall-clock time with milliseconds. The program reads the PC clock; tests read virtual time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

} // namespace hdv

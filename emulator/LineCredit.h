#pragma once

#include <cstdint>

namespace hdv::emu {

/// How many bytes a serial line of a given rate has carried, for a reader that takes them off a buffer
/// which fills faster than the line (a pseudo-terminal). Time is given in nanoseconds, so that no rounding
/// of the wake-ups accumulates. While the sender keeps bytes waiting, the line carries them without pause,
/// however late the reader comes to take them; a line that ran dry carries nothing in its idle time, so a
/// transfer that starts after a pause only gets a small burst before it is held to the rate.
class LineCredit {
public:
    /// burstBytes: what the line may have ready at once after it was idle, and the largest single take.
    LineCredit(int bytesPerSecond, int burstBytes);

    /// Starts afresh at this time, with nothing carried.
    void restart(std::int64_t nowNs);
    /// The bytes the reader may take now (at most the burst at a time).
    std::int64_t allowance(std::int64_t nowNs);
    /// The reader took this many of the allowed bytes; `drained`: the buffer had no more, so the line has
    /// been idle since.
    void taken(std::int64_t bytes, bool drained);

private:
    double m_bytesPerNs;
    double m_burst;
    double m_credit = 0;
    std::int64_t m_lastNs = 0;
    bool m_idle = true;
};

} // namespace hdv::emu

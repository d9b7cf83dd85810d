#pragma once

// Schedule entries for tests and benchmarks, written as the editor's fields are: times in 15-second steps.
// Header-only, so the benchmarks use it without the test framework.

#include "schedule/ScheduleTable.h"

namespace hdv::test {

/// An entry from its fields; every day unless a day mask (bit 0 = Sunday) is given.
inline ScheduleEntry entry(std::int32_t start, std::int32_t end, std::int32_t tOn, std::int32_t repeat,
                           std::int32_t logo, std::int32_t mask = 127) {
    ScheduleEntry e;
    e.Start = start;
    e.End = end;
    e.TOn = tOn;
    e.Repeat = repeat;
    e.Logo = logo;
    e.setDayMask(mask);
    return e;
}

} // namespace hdv::test

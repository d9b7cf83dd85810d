#include "emulator/LineCredit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace hdv::emu {
namespace {

constexpr int kRate = 960;
constexpr int kBurst = 19;
constexpr std::int64_t kMs = 1000000;

/// A reader that wakes after each of the given gaps and takes all it may, of a sender that always has more
/// waiting; the bytes it got in all.
std::int64_t readBusyLine(LineCredit& line, std::int64_t& now, const std::vector<std::int64_t>& gapsNs) {
    std::int64_t total = 0;
    for (const std::int64_t gap : gapsNs) {
        now += gap;
        // Catching up: a reader takes a burst at a time, and comes back at once while it may take more.
        for (std::int64_t allowed = line.allowance(now); allowed > 0; allowed = line.allowance(now)) {
            EXPECT_LE(allowed, kBurst);
            line.taken(allowed, false);
            total += allowed;
        }
    }
    return total;
}

TEST(LineCreditTest, ABusyLineCarriesItsRateHoweverTheReaderWakes) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> gapsNs; // one round of wake-ups, repeated over ten seconds
    };
    const std::vector<Case> cases{
        // A timer of 10 ms that fires a fraction of a millisecond late, every time: whole milliseconds
        // counted would lose that fraction on each wake-up.
        {"slightly late", {10 * kMs + 600000}},
        {"uneven", {10 * kMs + 100000, 10 * kMs + 900000, 13 * kMs + 300000}},
        // A reader starved by a busy machine: the line went on carrying meanwhile.
        {"starved now and then", {10 * kMs, 10 * kMs, 85 * kMs, 10 * kMs + 500000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineCredit line(kRate, kBurst);
        std::int64_t now = 0;
        line.restart(now);
        std::vector<std::int64_t> gaps;
        std::int64_t span = 0;
        while (span < 10000 * kMs) {
            for (const std::int64_t gap : c.gapsNs) {
                gaps.push_back(gap);
                span += gap;
            }
        }
        const std::int64_t read = readBusyLine(line, now, gaps);
        const double expected = double(kRate) * double(now) / 1e9;
        EXPECT_NEAR(double(read), expected, 2.0);
    }
}

TEST(LineCreditTest, AnIdleLineSavesNothingBeyondTheBurst) {
    LineCredit line(kRate, kBurst);
    std::int64_t now = 0;
    line.restart(now);
    // The first bytes come after five idle seconds: a burst is ready, not five seconds' worth.
    now += 5000 * kMs;
    EXPECT_EQ(line.allowance(now), kBurst);
    line.taken(kBurst, false);
    EXPECT_EQ(line.allowance(now), 0);
    // From there the line's rate: a second more carries 960 bytes.
    const std::int64_t read = readBusyLine(line, now, std::vector<std::int64_t>(100, 10 * kMs));
    EXPECT_NEAR(double(read), kRate, 1.0);

    // The sender stops: the buffer ran dry, and the idle time after it counts for no more than a burst.
    line.taken(0, true);
    now += 3000 * kMs;
    EXPECT_EQ(line.allowance(now), kBurst);
    line.taken(kBurst, false);
    now += 10 * kMs;
    EXPECT_EQ(line.allowance(now), 9);
}

} // namespace
} // namespace hdv::emu

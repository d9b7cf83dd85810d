#include "core/time/VirtualTime.h"
#include "support/BoundedPump.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::BoundedPump;
using hdv::test::WaitBudgetExceeded;

namespace {

constexpr int kBudget = 40;

/// A wait whose end never comes, as one whose timer hook was emptied: it must be thrown out of after the
/// budget's ticks.
void endlessWait() {
    VirtualTime time;
    BoundedPump pump{time, kBudget};
    bool thrownOut = false;
    try {
        for (;;)
            pump.pump();
    } catch (const WaitBudgetExceeded&) {
        thrownOut = true;
    }
    EXPECT_TRUE(thrownOut);
    EXPECT_EQ(time.elapsedMilliseconds(), kBudget * VirtualTime::kTickMilliseconds);
}

} // namespace

TEST(WaitBudget, AnEndlessWaitFailsTheTestWithAMessageInsteadOfHanging) {
    EXPECT_NONFATAL_FAILURE(endlessWait(), "without ending");
}

TEST(WaitBudget, WaitsWithinTheBudgetTickVirtualTime) {
    VirtualTime time;
    BoundedPump pump{time, kBudget};
    for (int i = 0; i < kBudget; ++i)
        pump.pump();
    EXPECT_EQ(time.elapsedMilliseconds(), kBudget * VirtualTime::kTickMilliseconds);
}

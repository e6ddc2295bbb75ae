/*
 * Checks the axis length and tick spacing that TimeAxisForSectors gives for sector counts on both
 * sides of its steps.
 */
#include "GraphScale.h"

#include <gtest/gtest.h>

using namespace rvk::views;

namespace {

struct ScaleCase {
    uint32_t sectors;
    double max, tick;
    int smallTicks;
};

// The disc's minutes plus two, rounded up to a multiple of five (a multiple stays).
TEST(TimeAxisForSectors, MinutesPlusTwoRoundedUpToFiveWithTheirTicks) {
    // 75 sectors a second, so 4500 a minute.
    constexpr uint32_t kMinute = 60 * 75;
    for (const ScaleCase& c : {
             ScaleCase{0, 5, 1, 3},
             ScaleCase{3 * kMinute - 1, 5, 1, 3}, // 2.99 minutes + 2: 4
             ScaleCase{3 * kMinute, 5, 1, 3},     // 5 stays 5
             ScaleCase{3 * kMinute + 1, 5, 1, 3},
             ScaleCase{4 * kMinute, 10, 2, 3}, // 6
             ScaleCase{8 * kMinute, 10, 2, 3}, // 10
             ScaleCase{9 * kMinute, 15, 5, 4}, // 11
             ScaleCase{18 * kMinute, 20, 5, 4},
             ScaleCase{19 * kMinute, 25, 10, 4},
             ScaleCase{333000, 80, 10, 4}, // 74 minutes
             ScaleCase{360000, 85, 10, 4}, // 80 minutes
             ScaleCase{4294967295u, 954440, 10, 4},
         }) {
        SCOPED_TRACE(c.sectors);
        // Part minutes are dropped before the two are added: 13501 sectors count as 3 minutes, and
        // 3 + 2 stays 5. The largest count gives 954437 + 2, rounded up to 954440; adding two
        // minutes as 9000 sectors would wrap in 32 bits.
        const TimeAxisScale s = TimeAxisForSectors(c.sectors);
        EXPECT_EQ(s.Max, c.max);
        EXPECT_EQ(s.Tick, c.tick);
        EXPECT_EQ(s.SmallTicks, c.smallTicks);
    }
}

} // namespace

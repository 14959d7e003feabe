// The pacer that thins out the frames of a long computation: the first frame after a restart, then
// one whenever the interval has passed since the last, read from a clock the test moves by hand.
#include <gtest/gtest.h>

#include <vector>

#include "framework/FramePacer.h"

namespace {

uint32_t gNow = 0;
uint32_t TestClock()
{
    return gNow;
}

} // namespace

TEST(FramePacerTest, LetsTheFirstFrameThroughThenOneATenthOfASecond)
{
    struct Case {
        uint32_t start;             // the clock at the restart
        std::vector<uint32_t> gaps; // milliseconds before each ask
        std::vector<bool> due;      // the answers
    };
    const Case cases[] = {
        // Every ask at the same moment: only the first.
        {1000, {0, 0, 0, 0}, {true, false, false, false}},
        // Asks 30 ms apart: the first, then the one at 120 ms (90 is short), counting from 120.
        {1000, {0, 30, 30, 30, 30, 30, 30, 30}, {true, false, false, false, true, false, false, false}},
        // Exactly the interval apart, and a long pause.
        {0, {5, 100, 99, 1, 1000}, {true, true, false, true, true}},
        // Across the tick count's wrap.
        {0xFFFFFFC0u, {0, 50, 50, 10}, {true, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        gNow = c.start;
        FramePacer pacer(&TestClock);
        pacer.Restart();
        for (size_t i = 0; i < c.gaps.size(); ++i) {
            gNow += c.gaps[i];
            EXPECT_EQ(pacer.Due(), c.due[i]) << "ask " << i;
        }
    }
}

TEST(FramePacerTest, AFramePresentedOutsideCountsAsTheLastAndARestartLetsTheNextThrough)
{
    gNow = 500;
    FramePacer pacer(&TestClock, 100);
    EXPECT_TRUE(pacer.Due());
    gNow += 60;
    pacer.Presented();
    gNow += 60;
    EXPECT_FALSE(pacer.Due()) << "60 ms after the frame presented outside";
    gNow += 40;
    EXPECT_TRUE(pacer.Due());
    pacer.Restart();
    EXPECT_TRUE(pacer.Due()) << "a new computation shows its first frame at once";
    EXPECT_FALSE(pacer.Due());
}

TEST(FramePacerTest, TheSharedIntervalPacesThePacersThatFollowIt)
{
    gNow = 1000;
    FramePacer shared(&TestClock);
    FramePacer own(&TestClock, 100);
    ASSERT_EQ(FramePacer::SharedInterval(), FramePacer::kDefaultInterval);
    EXPECT_TRUE(shared.Due());
    EXPECT_TRUE(own.Due());
    FramePacer::SetSharedInterval(0);
    EXPECT_TRUE(shared.Due()) << "interval 0: every frame";
    EXPECT_FALSE(own.Due());
    FramePacer::SetSharedInterval(FramePacer::kDefaultInterval);
    EXPECT_FALSE(shared.Due());
}

#include "platform/FrameScale.h"

#include <gtest/gtest.h>

namespace {

struct EnlargementCase {
    int frameWidth, frameHeight, areaWidth, areaHeight, limit, expected;
};

class WholeEnlargementTest : public testing::TestWithParam<EnlargementCase> {};

TEST_P(WholeEnlargementTest, TakesTheSmallestWholeNumberThatReachesTheArea)
{
    const EnlargementCase& c = GetParam();
    EXPECT_EQ(platform::WholeEnlargement(c.frameWidth, c.frameHeight, c.areaWidth, c.areaHeight, c.limit),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, WholeEnlargementTest,
    testing::Values(
        // A 1024 x 768 frame on a 1920 x 1080 screen fills 1440 x 1080: doubled, then shrunk.
        EnlargementCase{1024, 768, 1440, 1080, 4, 2},
        // Exactly twice the frame: doubled and nothing more.
        EnlargementCase{1024, 768, 2048, 1536, 4, 2},
        // The frame's own size, and smaller areas: never enlarged.
        EnlargementCase{1024, 768, 1024, 768, 4, 1}, EnlargementCase{1024, 768, 800, 600, 4, 1},
        // An 800 x 600 frame on a 3840 x 2160 screen (2880 x 2160): 3.6 rounds up to 4.
        EnlargementCase{800, 600, 2880, 2160, 4, 4},
        // The limit holds however large the area.
        EnlargementCase{640, 480, 7680, 5760, 4, 4}, EnlargementCase{640, 480, 7680, 5760, 8, 8},
        // Empty frames or areas, and a limit below one, leave the frame as it is.
        EnlargementCase{0, 768, 1440, 1080, 4, 1}, EnlargementCase{1024, 768, 0, 0, 4, 1},
        EnlargementCase{1024, 768, 1440, 1080, 0, 1}));

} // namespace

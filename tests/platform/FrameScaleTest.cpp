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

// An 800-pixel frame letterboxed on a 1920-pixel screen fills 1440 pixels from 240, with black
// margins of 240 on either side. Only the screen's own edge puts the pointer one pixel beyond the
// frame (where edge scrolling starts); the rest of a margin lies further out.
struct PointerCase {
    int windowPos, windowSize, areaPos, areaSize, frameSize;
    int expected;
};

TEST(FrameCoordinate, OnlyTheScreensEdgeStandsJustBeyondTheFrame)
{
    const PointerCase cases[] = {
        // Over the frame: the pixel under the pointer.
        {240, 1920, 240, 1440, 800, 0},
        {960, 1920, 240, 1440, 800, 400},
        {1679, 1920, 240, 1440, 800, 799},
        // The screen's own edges, and past them while the mouse is held.
        {0, 1920, 240, 1440, 800, -1},
        {-30, 1920, 240, 1440, 800, -1},
        {1919, 1920, 240, 1440, 800, 800},
        {1950, 1920, 240, 1440, 800, 800},
        // Resting in a margin, however close to the frame.
        {1, 1920, 240, 1440, 800, -132},
        {100, 1920, 240, 1440, 800, -77},
        {239, 1920, 240, 1440, 800, -2},
        {1680, 1920, 240, 1440, 800, 801},
        {1800, 1920, 240, 1440, 800, 866},
        {1918, 1920, 240, 1440, 800, 932},
        // No margin: the frame fills the window, and its edges are the screen's.
        {0, 800, 0, 800, 800, 0},
        {799, 800, 0, 800, 800, 799},
        {-5, 800, 0, 800, 800, -1},
        {805, 800, 0, 800, 800, 800},
    };
    for (const PointerCase& c : cases)
        EXPECT_EQ(platform::FrameCoordinate(c.windowPos, c.windowSize, c.areaPos, c.areaSize, c.frameSize),
                  c.expected)
            << "at " << c.windowPos << " of " << c.windowSize;
}

} // namespace

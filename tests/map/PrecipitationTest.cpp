// Rain and snow around the camera: counts by option, level and weather, sizes, colours, and
// particles that move once a frame whatever the number of blocks in view.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "map/ScenePassFixture.h"
#include "platform/Clock.h"
#include "shell/GameOptions.h"

namespace {

// The tests run the precipitation pass alone on flat ground: ShowBlocks writes the visibility grid
// by hand, and Drawn records what the pass hands to the renderer in handed. Blocks are 80 m wide,
// so block 5 covers 400 to 480 on its axis.
class PrecipitationTest : public ScenePassFixture {
  protected:
    void SetUp() override
    {
        ScenePassFixture::SetUp();
        platform::SetManualClock(true, 50000);
        UseMap(40, 40, [](int, int) { return 10.0f; });
        battle().weatherCode = 2;
        battle().conditionL = 2;
        game().SetOption(kOptionWeatherGraphics, 3);
        game().SetOption(ZoomOption, 1);
        Look(400.0f, 400.0f, 90.0f, 2);
        Frame();
    }
    void TearDown() override
    {
        platform::SetManualClock(false, 0);
        ScenePassFixture::TearDown();
    }
    // Every block visible, or only those listed.
    void ShowBlocks(std::initializer_list<std::pair<int, int>> blocks, bool all)
    {
        // The grid is the map's own, not a copy. A 2 marks a block as visible and a 0 hides it;
        // blocks left from an earlier call are cleared first, and with all set the list adds
        // nothing.
        Array2D& grid = map().BlockVisibility();
        for (uint32_t i = 0; i < grid.Rows(); ++i)
            for (uint32_t j = 0; j < grid.Columns(); ++j)
                grid.At<uint8_t>(i, j) = all ? 2 : 0;
        for (const auto& b : blocks)
            grid.At<uint8_t>(b.first, b.second) = 2;
    }
    // Returns how many primitives one pass handed over. Each call records afresh, so a test that
    // compares two passes copies handed before it calls this again.
    int Drawn()
    {
        StartRecording();
        map().DrawPrecipitation();
        StopRecording();
        return static_cast<int>(handed.size());
    }
};

TEST_F(PrecipitationTest, CountsByWeatherLevelAndOption)
{
    // The counts fit 900 particles a block, cut to a quarter (225) or a sixteenth (56.25, so 56),
    // with twice as many for weather 7 (1800 and 112). The zero rows cover levels 5 and 8, option
    // 0 and the weather codes without rain or snow.
    const struct {
        int weather, level, option, perBlock;
    } rows[] = {
        {2, 3, 1, 56},   {3, 3, 1, 56},  {2, 4, 2, 225}, {2, 0, 3, 900}, {6, 2, 3, 900},
        {7, 2, 3, 1800}, {7, 3, 1, 112}, {6, 3, 1, 56},  {2, 5, 3, 0},   {6, 8, 3, 0},
        {4, 2, 3, 0},    {5, 2, 3, 0},   {0, 2, 3, 0},   {2, 2, 0, 0},   {1, 2, 3, 0},
    };
    for (const auto& row : rows) {
        battle().weatherCode = row.weather;
        game().SetOption(kOptionWeatherGraphics, static_cast<int8_t>(row.option));
        Look(400.0f, 400.0f, 90.0f, row.level);
        ShowBlocks({{5, 5}}, false);
        EXPECT_EQ(Drawn(), row.perBlock) << row.weather << " " << row.level << " " << row.option;
        // PrecipitationCount is asked only where something is drawn; the zero rows are held to
        // what the pass hands over.
        if (row.perBlock > 0) {
            EXPECT_EQ(Battlefield::PrecipitationCount(row.weather, row.level, row.option), row.perBlock);
            // One primitive stands for one particle: a triangle for weather 6 and 7, a quad for 2
            // and 3.
            EXPECT_EQ(
                Count(row.weather >= 6 ? Renderer::ModelPrimitive::Triangle : Renderer::ModelPrimitive::Quad),
                row.perBlock);
            // Whatever the pass does with culling while it draws, it has to leave it on for what
            // is drawn next.
            EXPECT_TRUE(renderer().backFaceCulling);
        }
    }
    // Each visible block adds its full count: 3 x 112 = 336.
    ShowBlocks({{5, 5}, {4, 5}, {6, 6}}, false);
    battle().weatherCode = 7;
    game().SetOption(kOptionWeatherGraphics, 1);
    Look(400.0f, 400.0f, 90.0f, 3);
    EXPECT_EQ(Drawn(), 3 * 112);
}

TEST_F(PrecipitationTest, NothingInAPick)
{
    // All blocks are visible and the weather is rain, so the pick mode alone can keep the record
    // empty.
    ShowBlocks({}, true);
    StartRecording();
    renderer().pickMode = 1;
    map().DrawPrecipitation();
    renderer().pickMode = 0;
    StopRecording();
    EXPECT_TRUE(handed.empty());
}

TEST_F(PrecipitationTest, ZoomTwoHalvesTheSizeAndColoursFollowTheTimeOfDay)
{
    // Block (3, 3) covers 240 to 320 on both axes, at least 80 m from the camera at 400 on each,
    // so distance does not shrink its particles.
    ShowBlocks({{3, 3}}, false);
    battle().weatherCode = 6;
    battle().lightCondition = 3;
    gPresentationRandom.Seed(7);
    map().ResetPrecipitation();
    // The clock stands still and the set is not laid again between the two passes, so index i is
    // the same particle in both.
    Drawn();
    const std::vector<Handed> whole = handed;
    EXPECT_EQ(whole[0].colour, 0x7F7F7Fu);
    game().SetOption(ZoomOption, 2);
    Drawn();
    ASSERT_EQ(whole.size(), handed.size());
    for (size_t i = 0; i < handed.size(); i += 37) {
        // Corners 0 and 2 are the two ends of the base. Its length is taken over x and y together
        // because the particle may be turned any way.
        const float w0 = std::hypot(whole[i].corners[2][0] - whole[i].corners[0][0],
                                    whole[i].corners[2][1] - whole[i].corners[0][1]);
        const float w1 = std::hypot(handed[i].corners[2][0] - handed[i].corners[0][0],
                                    handed[i].corners[2][1] - handed[i].corners[0][1]);
        EXPECT_NEAR(w1, w0 / 2, 1e-4f) << i;
        // Far from the camera: full size, the base twice 0.13 across.
        EXPECT_NEAR(w0, 0.26f, 1e-4f) << i;
    }
    battle().weatherCode = 2;
    battle().lightCondition = 1;
    Drawn();
    // The casts cut off the fraction: 0.63 x 255 = 160.65 gives 160, and the blue, 5 percent
    // stronger, goes from 168.68 to 168. The colour is therefore 0xA0A0A8.
    const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(0.63f * 255.0f));
    const uint32_t b = static_cast<uint32_t>(static_cast<int32_t>(0.63f * 1.05f * 255.0f));
    EXPECT_EQ(handed[0].colour, v << 16 | v << 8 | b);
}

// Within 80 m of the camera a particle is 0.13 x (d / 80)^e across, e 0.5 for rain and 0.8 for
// snow at view level 0, 0.85 and 1.3 above it; farther off it has the full 0.13. A streak is
// 2 x 0.4 x size wide and 2 x 3.0 x 0.864 x 0.4 x size high, a flake 2 x size wide and
// 2 x 0.864 x size high.
TEST_F(PrecipitationTest, ParticlesNearTheCameraShrinkWithTheirDistance)
{
    const struct {
        int weather, level;
        float exponent;
    } rows[] = {{2, 0, 0.5f}, {2, 2, 0.85f}, {6, 0, 0.8f}, {7, 3, 1.3f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.weather << " at level " << row.level);
        battle().weatherCode = row.weather;
        // The camera stands inside block (5, 5), while block (6, 6) begins about 71 m away and
        // ends about 184 m away, so the two blocks give both near and far particles.
        Look(430.0f, 430.0f, 90.0f, row.level);
        ShowBlocks({{5, 5}, {6, 6}}, false);
        gPresentationRandom.Seed(5);
        map().ResetPrecipitation();
        Drawn();
        ASSERT_FALSE(handed.empty());
        const bool rain = row.weather == 2;
        int near = 0, far = 0;
        for (const Handed& h : handed) {
            const auto& c = h.corners;
            const float X = 0.5f * (c[0][0] + c[2][0]), Y = 0.5f * (c[0][1] + c[2][1]);
            const float dX = std::fabs(X - 430.0f), dY = std::fabs(Y - 430.0f);
            const float d = std::hypot(dX, dY);
            float size = 0.13f;
            // Both offsets can be below 80 m while the distance is not: 70 and 70 make 99, which
            // keeps the full size. At 40 m and exponent 0.5 the size is 0.13 x 0.707 = 0.092. At
            // 80 m the factor is 1, so the size does not jump at the limit.
            if (dX < 80.0f && dY < 80.0f && d <= 80.0f) {
                size = 0.13f * std::pow(d * 0.0125f, row.exponent);
                ++near;
            } else {
                ++far;
            }
            const float across = std::hypot(c[2][0] - c[0][0], c[2][1] - c[0][1]);
            const float high = c[1][2] - c[0][2];
            if (rain) {
                EXPECT_NEAR(across, 2.0f * 0.4f * size, 2e-4f);
                EXPECT_NEAR(high, 2.0f * 3.0f * 0.864f * 0.4f * size, 2e-4f);
            } else {
                EXPECT_NEAR(across, 2.0f * size, 2e-4f);
                EXPECT_NEAR(high, 2.0f * 0.864f * size, 2e-4f);
            }
        }
        // Both branches must have been taken, or one of the two size rules would go unchecked.
        EXPECT_GT(near, 10);
        EXPECT_GT(far, 10);
    }
}

TEST_F(PrecipitationTest, PositionsDoNotDependOnTheBlocksInView)
{
    // Two runs from the same set and clock, one showing a single block, one every block; the
    // particles of that block land in the same places.
    std::vector<Handed> runs[2];
    for (int run = 0; run < 2; ++run) {
        // Clock, seed and set all start over, so the visible blocks are the one thing that differs
        // between the runs.
        platform::SetManualClock(true, 50000);
        gPresentationRandom.Seed(11);
        map().ResetPrecipitation();
        ShowBlocks({{5, 5}}, run == 1);
        for (int frame = 0; frame < 5; ++frame) {
            platform::AdvanceManualClock(40);
            Drawn();
        }
        // Only the fifth frame is compared, 200 ms after the start. The range is the block's 400
        // to 480 with 5 m added on each side for particles that have drifted out.
        for (const Handed& h : handed)
            if (h.corners[0][0] >= 395.0f && h.corners[0][0] < 485.0f && h.corners[0][1] >= 395.0f &&
                h.corners[0][1] < 485.0f)
                runs[run].push_back(h);
    }
    ASSERT_FALSE(runs[0].empty());
    int matched = 0;
    // The search goes one way only, because the second run can also have particles of neighbouring
    // blocks inside the margin. Positions must be exactly equal, and the break counts each
    // particle once.
    for (const Handed& a : runs[0])
        for (const Handed& b : runs[1])
            if (a.corners[0] == b.corners[0] && a.corners[2] == b.corners[2]) {
                ++matched;
                break;
            }
    EXPECT_EQ(matched, static_cast<int>(runs[0].size()));
}

TEST_F(PrecipitationTest, WindPushesTheParticlesDownwind)
{
    ShowBlocks({{5, 5}}, false);
    battle().direction = 0.0f;
    float means[2] = {};
    for (int strength : {0, 3}) {
        battle().conditionL = strength;
        // Both strengths start from the same clock and seed, so the means can differ only through
        // the wind.
        platform::SetManualClock(true, 50000);
        gPresentationRandom.Seed(3);
        map().ResetPrecipitation();
        Drawn();
        float sumX = 0.0f;
        for (const Handed& h : handed)
            sumX += (h.corners[0][0] + h.corners[2][0]) / 2;
        // Strength 0 goes to index 0 and strength 3 to index 1. The mean of a block laid evenly
        // from 400 to 480 is near 440.
        means[strength / 3] = sumX / static_cast<float>(handed.size());
    }
    // Still air leaves the set where it was laid; a strong wind moves it along the x axis.
    EXPECT_NEAR(means[0], 440.0f, 3.0f);
    // Only the size of the shift is checked, not its sign.
    EXPECT_GT(std::fabs(means[1] - means[0]), 3.0f);
}

} // namespace

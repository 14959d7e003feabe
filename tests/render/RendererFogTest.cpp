/*
 * Checks how the renderer passes fog settings to the device, and how it steps its texture level.
 * The fog switch goes through a cached global flag: a request that matches the cache is not sent,
 * and the call returns the state held before it. Several tests therefore set the device directly,
 * behind the cache, so that an unexpected send would show. Colour and range go to the device even
 * when table fog is missing.
 */
#include <gtest/gtest.h>

#include <limits>

#include "support/RendererFixture.h"

using RendererFogTest = RendererFixture;

TEST_F(RendererFogTest, FirstCallOffSendsNothing)
{
    device().SetFog(true); // a state the renderer did not send: it must stay untouched
    EXPECT_FALSE(renderer().SetFogEnabled(false));
    EXPECT_TRUE(device().State().fog);
}

TEST_F(RendererFogTest, OnTwiceThenOff)
{
    EXPECT_FALSE(renderer().SetFogEnabled(true));
    EXPECT_TRUE(device().State().fog);
    // Put out of step with the cache on purpose: if the second request to turn fog on were sent,
    // the device would read true again.
    device().SetFog(false);
    EXPECT_TRUE(renderer().SetFogEnabled(true)) << "already on: nothing sent";
    EXPECT_FALSE(device().State().fog);
    device().SetFog(true);
    EXPECT_TRUE(renderer().SetFogEnabled(false));
    EXPECT_FALSE(device().State().fog);
}

TEST_F(RendererFogTest, WithoutTableFogOnlyTheCacheChanges)
{
    renderer().tableFog = false;
    EXPECT_FALSE(renderer().SetFogEnabled(true));
    EXPECT_FALSE(device().State().fog);
    EXPECT_TRUE(gFogEnabled);
    // Each part is scaled by 255 and cut, not rounded: 0.5 gives 127.5, hence 0x7F.
    renderer().SetFogColor(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(device().State().fogColor, 0x7F7F7Fu) << "colour and range are sent all the same";
}

TEST_F(RendererFogTest, ColourAndRange)
{
    renderer().SetFogColor(0.8f, 0.8f, 0.8f);
    EXPECT_EQ(device().State().fogColor, 0xCCCCCCu);
    renderer().SetFogColor(0.0f, 0.5f, 1.0f);
    EXPECT_EQ(device().State().fogColor, 0xFF7F00u) << "the first value is the blue byte";
    renderer().SetFogRange(100.0f, 900.0f, 5.0f);
    EXPECT_FLOAT_EQ(device().State().fogStart, 100.0f);
    EXPECT_FLOAT_EQ(device().State().fogEnd, 900.0f);
}

TEST_F(RendererFogTest, ColourValuesOutsideZeroToOneAreHeldToTheEnds)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float c1, c2, c3;
        uint32_t word;
    };
    // Values are limited before they become bytes, since converting an out-of-range float to an
    // integer is undefined in C++. In the third row -1 gives 0x00 in the low byte, 0.1 gives 25.5
    // and so 0x19, and 1.01 gives 0xFF. Infinities go to the ends and NaN to 0.
    const Case cases[] = {
        {1.5f, -0.2f, 0.5f, 0x7F00FFu}, {2.0f, 1.0f, 0.0f, 0x00FFFFu}, {-1.0f, 0.1f, 1.01f, 0xFF1900u},
        {inf, -inf, nan, 0x0000FFu},    {nan, nan, nan, 0x000000u},    {1e30f, -1e30f, 0.8f, 0xCC00FFu},
    };
    for (const Case& c : cases) {
        renderer().SetFogColor(c.c1, c.c2, c.c3);
        EXPECT_EQ(device().State().fogColor, c.word) << c.c1 << " " << c.c2 << " " << c.c3;
    }
}

// A rebuilt display starts with its fog off; the cache follows it, so fog can be turned on again.
TEST_F(RendererFogTest, RebuildingTheRendererResetsTheCache)
{
    EXPECT_FALSE(renderer().SetFogEnabled(true));
    app().ReleaseDisplay(false);
    ASSERT_TRUE(app().StartRenderer());
    EXPECT_FALSE(gFogEnabled);
    EXPECT_FALSE(device().State().fog);
    // A stale cache would return true here and send nothing, leaving the new device without fog.
    EXPECT_FALSE(gRenderer->SetFogEnabled(true));
    EXPECT_TRUE(device().State().fog);
    // A renderer made again beside the same device turns the device's fog off as well.
    ASSERT_TRUE(app().StartRenderer());
    EXPECT_FALSE(gFogEnabled);
    EXPECT_FALSE(device().State().fog);
}

TEST_F(RendererFogTest, TextureLevelStepsOnlyAfterAShortage)
{
    renderer().SetTextureLevel(3);
    // A value no level here has, so the check for 3 proves the level is written even when the step
    // is refused.
    uint32_t level = 99;
    EXPECT_FALSE(renderer().StepTextureLevel(&level));
    EXPECT_EQ(level, 3u);
    EXPECT_EQ(renderer().GetTextureLevel(), 3u);
    // The mark allows one step: the call reports the old level 3, moves to 4 and clears the mark,
    // so the next call, with a null pointer, changes nothing.
    renderer().MarkTextureMemoryShort();
    EXPECT_TRUE(renderer().IsTextureMemoryShort());
    EXPECT_TRUE(renderer().StepTextureLevel(&level));
    EXPECT_EQ(level, 3u);
    EXPECT_EQ(renderer().GetTextureLevel(), 4u);
    EXPECT_FALSE(renderer().IsTextureMemoryShort());
    EXPECT_FALSE(renderer().StepTextureLevel(nullptr));
    EXPECT_EQ(renderer().GetTextureLevel(), 4u) << "the loader's halvings are the same level";
}

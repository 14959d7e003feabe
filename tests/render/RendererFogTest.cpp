#include <gtest/gtest.h>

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

// A rebuilt display starts with its fog off; the cache follows it, so fog can be turned on again.
TEST_F(RendererFogTest, RebuildingTheRendererResetsTheCache)
{
    EXPECT_FALSE(renderer().SetFogEnabled(true));
    app().ReleaseDisplay(false);
    ASSERT_TRUE(app().StartRenderer());
    EXPECT_FALSE(gFogEnabled);
    EXPECT_FALSE(device().State().fog);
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
    uint32_t level = 99;
    EXPECT_FALSE(renderer().StepTextureLevel(&level));
    EXPECT_EQ(level, 3u);
    EXPECT_EQ(renderer().GetTextureLevel(), 3u);
    renderer().MarkTextureMemoryShort();
    EXPECT_TRUE(renderer().IsTextureMemoryShort());
    EXPECT_TRUE(renderer().StepTextureLevel(&level));
    EXPECT_EQ(level, 3u);
    EXPECT_EQ(renderer().GetTextureLevel(), 4u);
    EXPECT_FALSE(renderer().IsTextureMemoryShort());
    EXPECT_FALSE(renderer().StepTextureLevel(nullptr));
    EXPECT_EQ(renderer().GetTextureLevel(), 4u) << "the loader's halvings are the same level";
}

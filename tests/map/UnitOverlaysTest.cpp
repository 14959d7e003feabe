// The units pass's size values for the Scale option and the view level, and labels placed above
// points of the map.
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "framework/PString.h"
#include "map/LabelAtPoint.h"
#include "map/SceneFixture.h"
#include "shell/GameOptions.h"

namespace {

class UnitOverlaysTest : public SceneFixture {
  protected:
    // The three values the pass hands the battle at a scale, level and change under way.
    void Values(int scale, int level, int previous, float t, float out[3])
    {
        game().SetOption(UnitScaleOption, static_cast<int8_t>(scale));
        Look(200.0f, 200.0f, 90.0f, level);
        map().SetPreviousViewLevel(previous);
        map().SetLevelTransition(t);
        battle().unitDrawValues[0] = battle().unitDrawValues[1] = battle().unitDrawValues[2] = -1.0f;
        map().DrawUnitOverlays();
        for (int k = 0; k < 3; ++k)
            out[k] = battle().unitDrawValues[k];
    }
};

TEST_F(UnitOverlaysTest, RealisticScaleIsTrueSizeAtEveryLevel)
{
    for (int level = 0; level <= 8; ++level) {
        float v[3];
        Values(0, level, (level + 3) % 9, 0.0f, v);
        EXPECT_EQ(v[0], 1.0f) << level;
        EXPECT_EQ(v[1], 0.0f) << level;
        EXPECT_EQ(v[2], 0.0f) << level;
        Values(0, level, (level + 3) % 9, 0.4f, v);
        EXPECT_FLOAT_EQ(v[0], 1.0f) << level;
        EXPECT_FLOAT_EQ(v[1], 0.0f) << level;
    }
}

TEST_F(UnitOverlaysTest, ALevelChangeBlendsTheOldLevelsValuesIntoTheNew)
{
    const struct {
        int scale, level, previous;
        float t, size, first, second;
    } rows[] = {
        {2, 5, 2, 0.5f, 1.8f, (0.41f + 0.45f) / 2, (0.19f + 0.04f) / 2},
        {2, 5, 2, 0.0f, 2.0f, 0.45f, 0.04f},
        {2, 5, 2, 1.0f, 1.6f, 0.41f, 0.19f},
        {4, 7, 8, 0.25f, 3.5f * 0.25f + 3.3f * 0.75f, 0.78f * 0.25f + 0.75f * 0.75f,
         0.36f * 0.25f + 0.33f * 0.75f},
        {1, 0, 0, 0.0f, 1.02f, 0.22f, 0.1f},
    };
    for (const auto& row : rows) {
        float v[3];
        Values(row.scale, row.level, row.previous, row.t, v);
        EXPECT_NEAR(v[0], row.size, 1e-5f) << row.scale << " " << row.level;
        EXPECT_NEAR(v[1], row.first, 1e-5f) << row.scale << " " << row.level;
        EXPECT_NEAR(v[2], row.second, 1e-5f) << row.scale << " " << row.level;
    }
}

TEST_F(UnitOverlaysTest, ALabelStandsHigherWithLargerMarkersAndBehindTheCameraIsClamped)
{
    Look(200.0f, 200.0f, 90.0f, 2);
    ASSERT_TRUE(renderer().BeginFrame());
    map().DrawScene();
    const PString255 one("Pinned"), two("Jam");
    const float g = static_cast<float>(map().GroundHeight(200.0f, 260.0f));
    for (int scale : {0, 4}) {
        game().SetOption(UnitScaleOption, static_cast<int8_t>(scale));
        map().DrawLabelAtPoint(one, 1, two, 1, 200.0f, 260.0f, g);
        float sx = 200.0f, sy = 260.0f;
        renderer().ProjectPoint(&sx, &sy, g + (scale == 4 ? 4.0f : 2.0f), true);
        EXPECT_EQ(gLabelAtPoint.screenX, static_cast<int32_t>(sx)) << scale;
        EXPECT_EQ(gLabelAtPoint.screenY, static_cast<int32_t>(sy)) << scale;
        EXPECT_EQ(gLabelAtPoint.line1, "Pinned");
    }
    // Behind the eye: still drawn, at the position pulled onto the view's edge.
    game().SetOption(UnitScaleOption, 0);
    const int before = gLabelAtPoint.count;
    map().DrawLabelAtPoint(one, 0, two, 0, 200.0f, 100.0f, g);
    EXPECT_EQ(gLabelAtPoint.count, before + 1);
    EXPECT_GE(gLabelAtPoint.screenX, 0);
    EXPECT_LE(gLabelAtPoint.screenX, 800);
    EXPECT_GE(gLabelAtPoint.screenY, 0);
    EXPECT_LE(gLabelAtPoint.screenY, 600);
    device().Flush();
}

} // namespace

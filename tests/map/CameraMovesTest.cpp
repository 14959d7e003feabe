#include <gtest/gtest.h>

#include <cmath>

#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "shell/Game.h"
#include "support/AppFixture.h"
#include "units/BattleMapFixture.h"
#include "units/TestUnit.h"

namespace {

class CameraMovesTest : public AppFixture {
  protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        map().SetCamera(0, 100.0f, 100.0f, 0.0f, 4);
        map().ClearViewDirty();
    }
    Battlefield& map() { return field_.map(); }
    BattleMap field_;
};

TEST_F(CameraMovesTest, NeverMoreThan200MetresOffTheMap)
{
    for (int i = 0; i < 400; ++i)
        map().HandleCameraKey('4');
    EXPECT_EQ(map().CameraY(0), 400.0f);
    for (int i = 0; i < 400; ++i)
        map().HandleCameraKey('2');
    EXPECT_EQ(map().CameraX(0), -200.0f);
    map().SetCamera(0, 100.0f, 100.0f, 3.14159265f * 1.5f, 4);
    for (int i = 0; i < 400; ++i)
        map().HandleCameraKey('8');
    EXPECT_EQ(map().CameraY(0), -200.0f);
    EXPECT_EQ(map().CameraHeading(0), 3.14159265f * 1.5f);
}

TEST_F(CameraMovesTest, SlowFrameRatesUseTheirFloors)
{
    app().SetFramesPerSecond(2.0f);
    map().CameraMove(3, 3.0f);
    // 3 x 400 x (0.4 + 0.2) / 3.0 along heading 0.
    EXPECT_NEAR(map().CameraX(0), 100.0f + 240.0f, 1e-3f);
    map().CameraRotateStep(3.0f);
    EXPECT_FLOAT_EQ(map().CameraHeading(0), 0.75f);
    app().SetFramesPerSecond(10.0f);
    map().CameraRotateStep(3.0f);
    EXPECT_FLOAT_EQ(map().CameraHeading(0), 1.05f);
}

TEST_F(CameraMovesTest, LevelKeysStopAtTheEnds)
{
    map().SetCamera(0, 100.0f, 100.0f, 0.0f, 8);
    const uint32_t changes = map().CameraChanges();
    map().HandleCameraKey('+');
    EXPECT_EQ(map().ViewLevel(0), 8);
    EXPECT_FALSE(map().IsViewDirty());
    EXPECT_EQ(map().CameraChanges(), changes);
    map().SetCamera(0, 100.0f, 100.0f, 0.0f, 0);
    map().HandleCameraKey('-');
    EXPECT_EQ(map().ViewLevel(0), 0);
    EXPECT_FALSE(map().IsViewDirty());
    map().HandleCameraKey('+');
    EXPECT_EQ(map().ViewLevel(0), 1);
    EXPECT_TRUE(map().IsViewDirty());
}

TEST_F(CameraMovesTest, LevelStepAnimatesOnlyAtFiveFramesOrMore)
{
    map().CameraLevelStep(true);
    EXPECT_EQ(map().ViewLevel(0), 5);
    EXPECT_EQ(map().PreviousViewLevel(), 4);
    EXPECT_EQ(map().LevelTransition(), 1.0f);
    EXPECT_FALSE(map().IsViewDirty());
    map().SetLevelTransition(0.0f);
    app().SetFramesPerSecond(4.0f);
    map().CameraLevelStep(false);
    EXPECT_EQ(map().ViewLevel(0), 4);
    EXPECT_EQ(map().LevelTransition(), 0.0f);
    EXPECT_TRUE(map().IsViewDirty());
    map().ClearViewDirty();
    map().SetCamera(0, 100.0f, 100.0f, 0.0f, 8);
    map().CameraLevelStep(true);
    EXPECT_EQ(map().ViewLevel(0), 8);
    EXPECT_EQ(map().PreviousViewLevel(), 8);
    EXPECT_FALSE(map().IsViewDirty());
}

TEST_F(CameraMovesTest, OrbitTurnsRoundTheLookedAtPoint)
{
    Game game;
    gGame = &game;
    game.SetOrbitCamera(true);
    app().SetFramesPerSecond(10.0f);
    map().SetCamera(0, 100.0f, 100.0f, 0.0f, 2);
    map().CameraRotateStep(3.0f);
    // 70 m behind the point (30, 100): the camera stays 70 m from it.
    EXPECT_NEAR(std::hypot(map().CameraX(0) - 30.0f, map().CameraY(0) - 100.0f), 70.0f, 1e-3f);
    map().SetCamera(0, 100.0f, 100.0f, 0.0f, 6);
    map().CameraRotateStep(3.0f);
    EXPECT_EQ(map().CameraX(0), 100.0f);
    gGame = nullptr;
}

TEST_F(CameraMovesTest, SetUpZoneUnderAUnit)
{
    field_.SetZone(2, 3, 5);
    TestUnit unit;
    unit.x = 50.0f;
    unit.y = 70.0f;
    EXPECT_EQ(SetupZoneAtUnit(unit), 5);
    unit.x = -30.0f;
    EXPECT_EQ(SetupZoneAtUnit(unit), 0);
    unit.x = 250.0f;
    EXPECT_EQ(SetupZoneAtUnit(unit), 0);
}
} // namespace

#include <gtest/gtest.h>

#include "framework/Application.h"
#include "map/Battlefield.h"
#include "shell/Game.h"

TEST(CameraMeasure, ViewDistanceUsesTheDistanceAlongTheHeadingOrTheHeight)
{
    Battlefield map;
    map.SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 3);
    // Without an Application there is no display, and every scale is 0.
    EXPECT_EQ(map.ViewDistanceTo(150.0f, 100.0f, 0.0f), 0.0f);
    Application application;
    gApplication = &application;
    const float width = static_cast<float>(application.ScreenWidth());
    // 50 m ahead (the height above ground, 1 m, is smaller), times the distance factor 50.
    EXPECT_FLOAT_EQ(map.ViewDistanceTo(150.0f, 130.0f, 0.0f), width / (50.0f * 50.0f));
    // A point beside the camera: the height decides.
    EXPECT_FLOAT_EQ(map.ViewDistanceTo(100.0f, 180.0f, -9.0f), width / (10.0f * 50.0f));
    // At the camera itself the floor applies.
    EXPECT_FLOAT_EQ(map.ViewDistanceTo(100.0f, 100.0f, 1.0f), width / 0.0001f);
    gApplication = nullptr;
}

TEST(CameraMeasure, CameraScaleByViewLevel)
{
    Battlefield map;
    for (auto [level, scale] : {std::pair{5, 0.6f}, {6, 0.85f}, {7, 1.0f}, {8, 1.0f}}) {
        map.SetCamera(kAxisSide, 0.0f, 0.0f, 0.0f, level);
        EXPECT_FLOAT_EQ(map.CameraScaleAt(10.0f, 10.0f), scale);
        EXPECT_FLOAT_EQ(map.CameraScaleAt(700.0f, 300.0f), scale);
    }
    // Below 5 the projection scale is clamped to [0.024, 0.2]: no display gives the far end.
    map.SetCamera(kAxisSide, 0.0f, 0.0f, 0.0f, 2);
    EXPECT_FLOAT_EQ(map.CameraScaleAt(10.0f, 10.0f), 0.023f / 0.024f);
}

TEST(CameraMeasure, DistanceFromTheViewingSidesCamera)
{
    Game game;
    gGame = &game;
    gGameContext = &game;
    Battlefield map;
    map.SetCamera(kAxisSide, 0.0f, 0.0f, 0.0f, 3);
    map.SetCamera(kAlliedSide, 30.0f, 40.0f, 0.0f, 3);
    float factor = 0.0f;
    EXPECT_FLOAT_EQ(map.DistanceFromCamera(30.0f, 40.0f, 1.0f, factor), 50.0f);
    EXPECT_EQ(factor, 50.0f);
    game.SetViewingSide(1);
    EXPECT_FLOAT_EQ(map.DistanceFromCamera(30.0f, 40.0f, 1.0f, factor), 0.0f);
    gGame = nullptr;
    gGameContext = nullptr;
}

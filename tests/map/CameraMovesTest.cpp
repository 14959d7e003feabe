#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "shell/Game.h"
#include "support/AppFixture.h"
#include "support/PngWriter.h"
#include "units/BattleMapFixture.h"
#include "units/TestUnit.h"

namespace {

class CameraMovesTest : public AppFixture {
  protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 4);
        map().ClearViewDirty();
    }
    Battlefield& map() { return field_.map(); }
    BattleMap field_;
};

TEST_F(CameraMovesTest, NeverMoreThan200MetresOffTheMap)
{
    for (int i = 0; i < 400; ++i)
        map().HandleCameraKey('4');
    EXPECT_EQ(map().CameraY(kAxisSide), 400.0f);
    for (int i = 0; i < 400; ++i)
        map().HandleCameraKey('2');
    EXPECT_EQ(map().CameraX(kAxisSide), -200.0f);
    map().SetCamera(kAxisSide, 100.0f, 100.0f, 3.14159265f * 1.5f, 4);
    for (int i = 0; i < 400; ++i)
        map().HandleCameraKey('8');
    EXPECT_EQ(map().CameraY(kAxisSide), -200.0f);
    EXPECT_EQ(map().CameraHeading(kAxisSide), 3.14159265f * 1.5f);
}

TEST_F(CameraMovesTest, SlowFrameRatesUseTheirFloors)
{
    app().SetFramesPerSecond(2.0f);
    map().CameraMove(3, 3.0f);
    // 3 x 400 x (0.4 + 0.2) / 3.0 along heading 0.
    EXPECT_NEAR(map().CameraX(kAxisSide), 100.0f + 240.0f, 1e-3f);
    map().CameraRotateStep(3.0f);
    EXPECT_FLOAT_EQ(map().CameraHeading(kAxisSide), 0.75f);
    app().SetFramesPerSecond(10.0f);
    map().CameraRotateStep(3.0f);
    EXPECT_FLOAT_EQ(map().CameraHeading(kAxisSide), 1.05f);
}

TEST_F(CameraMovesTest, LevelKeysStopAtTheEnds)
{
    map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 8);
    const uint32_t changes = map().CameraChanges();
    map().HandleCameraKey('+');
    EXPECT_EQ(map().ViewLevel(kAxisSide), 8);
    EXPECT_FALSE(map().IsViewDirty());
    EXPECT_EQ(map().CameraChanges(), changes);
    map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 0);
    map().HandleCameraKey('-');
    EXPECT_EQ(map().ViewLevel(kAxisSide), 0);
    EXPECT_FALSE(map().IsViewDirty());
    map().HandleCameraKey('+');
    EXPECT_EQ(map().ViewLevel(kAxisSide), 1);
    EXPECT_TRUE(map().IsViewDirty());
}

TEST_F(CameraMovesTest, LevelStepAnimatesOnlyAtFiveFramesOrMore)
{
    map().CameraLevelStep(true);
    EXPECT_EQ(map().ViewLevel(kAxisSide), 5);
    EXPECT_EQ(map().PreviousViewLevel(), 4);
    EXPECT_EQ(map().LevelTransition(), 1.0f);
    EXPECT_FALSE(map().IsViewDirty());
    map().SetLevelTransition(0.0f);
    app().SetFramesPerSecond(4.0f);
    map().CameraLevelStep(false);
    EXPECT_EQ(map().ViewLevel(kAxisSide), 4);
    EXPECT_EQ(map().LevelTransition(), 0.0f);
    EXPECT_TRUE(map().IsViewDirty());
    map().ClearViewDirty();
    map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 8);
    map().CameraLevelStep(true);
    EXPECT_EQ(map().ViewLevel(kAxisSide), 8);
    EXPECT_EQ(map().PreviousViewLevel(), 8);
    EXPECT_FALSE(map().IsViewDirty());
}

TEST_F(CameraMovesTest, OrbitTurnsRoundTheLookedAtPoint)
{
    Game game;
    gGame = &game;
    gGameContext = &game;
    game.SetOrbitCamera(true);
    app().SetFramesPerSecond(10.0f);
    map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 2);
    map().CameraRotateStep(3.0f);
    // 70 m behind the point (30, 100): the camera stays 70 m from it.
    EXPECT_NEAR(std::hypot(map().CameraX(kAxisSide) - 30.0f, map().CameraY(kAxisSide) - 100.0f), 70.0f,
                1e-3f);
    map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 6);
    map().CameraRotateStep(3.0f);
    EXPECT_EQ(map().CameraX(kAxisSide), 100.0f);
    gGame = nullptr;
    gGameContext = nullptr;
}

TEST_F(CameraMovesTest, AViewMessageWithoutAViewChangesNothing)
{
    map().ClearViewDirty();
    map().ShowViewMessage("Hold");
    map().ShowViewMessage(nullptr);
    EXPECT_FALSE(map().IsViewDirty());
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
    // Just off the map on either axis is outside, not in the first cell.
    field_.SetZone(0, 0, 3);
    const float offMap[][2] = {{-5.0f, 10.0f}, {10.0f, -0.5f}, {-19.9f, -19.9f}};
    for (const auto& p : offMap) {
        unit.x = p[0];
        unit.y = p[1];
        EXPECT_EQ(SetupZoneAtUnit(unit), 0) << p[0] << ' ' << p[1];
    }
    unit.x = unit.y = 10.0f;
    EXPECT_EQ(SetupZoneAtUnit(unit), 3);
}
} // namespace

namespace {

// A plan of the map and its 200-m margin, 1 pixel to 2 m: set-up zones tinted, the camera's
// positions after each key as dots with a stroke along the heading.
class CameraPlan {
  public:
    CameraPlan(Battlefield& map) : map_(map)
    {
        w_ = static_cast<int>((map.WidthMetres() + 400.0f) / 2.0f);
        h_ = static_cast<int>((map.HeightMetres() + 400.0f) / 2.0f);
        pixels_.assign(static_cast<size_t>(w_) * h_, Rgb(30, 30, 36));
        for (int py = 0; py < h_; ++py)
            for (int px = 0; px < w_; ++px) {
                const float mx = px * 2.0f - 200.0f, my = (h_ - 1 - py) * 2.0f - 200.0f;
                const int cx = static_cast<int>(std::floor(mx / 20.0f)),
                          cy = static_cast<int>(std::floor(my / 20.0f));
                if (!map.IsCellInside(cx, cy))
                    continue;
                const int zone = map.Cell(cx, cy).flags >> kCellZoneShift;
                const bool grid = static_cast<int>(mx) % 20 == 0 || static_cast<int>(my) % 20 == 0;
                uint16_t c = zone == 0 ? Rgb(90, 110, 70) : zone <= 3 ? Rgb(70, 110, 160) : Rgb(170, 80, 70);
                pixels_[py * w_ + px] = grid ? Rgb(60, 75, 50) : c;
            }
    }
    void Mark(SideNumber side, uint16_t colour)
    {
        const float x = map_.CameraX(side), y = map_.CameraY(side), h = map_.CameraHeading(side);
        for (int t = 0; t < 12; ++t)
            Put(x + t * 2.0f * std::cos(h), y + t * 2.0f * std::sin(h), Rgb(240, 240, 240));
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                Put(x + dx * 2.0f, y + dy * 2.0f, colour);
    }
    bool Write(const char* path) { return WritePng565(path, pixels_.data(), w_, h_, w_); }
    static uint16_t Rgb(int r, int g, int b)
    {
        return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }

  private:
    void Put(float mx, float my, uint16_t c)
    {
        const int px = static_cast<int>((mx + 200.0f) / 2.0f),
                  py = h_ - 1 - static_cast<int>((my + 200.0f) / 2.0f);
        if (px >= 0 && py >= 0 && px < w_ && py < h_)
            pixels_[py * w_ + px] = c;
    }
    Battlefield& map_;
    int w_ = 0, h_ = 0;
    std::vector<uint16_t> pixels_;
};

TEST_F(CameraMovesTest, PlanOfACameraWalkOverTheZones)
{
    for (int cx = 0; cx < 10; ++cx)
        for (int cy = 0; cy < 10; ++cy)
            field_.SetZone(cx, cy, cx < 3 ? 1 : (cx > 6 ? 5 : 0));
    CameraPlan plan(map());
    map().SetCamera(kAxisSide, 30.0f, 100.0f, 0.0f, 2);
    // Ahead, a quarter turn, ahead past the edge, then turning in steps.
    const char* keys =
        "88888888888877777777778888888888888888888888888888888899999999994444444444444444444444";
    for (const char* k = keys; *k; ++k) {
        map().HandleCameraKey(static_cast<uint8_t>(*k));
        plan.Mark(kAxisSide, CameraPlan::Rgb(250, 210, 60));
        EXPECT_GE(map().CameraX(kAxisSide), -200.0f);
        EXPECT_LE(map().CameraY(kAxisSide), 400.0f);
    }
    EXPECT_TRUE(plan.Write("camera-plan.png"));
}
} // namespace

namespace {

TEST_F(CameraMovesTest, MovingTheCameraDropsASelectionThePlayerCannotSee)
{
    Game game;
    gGame = &game;
    gGameContext = &game;
    game.SetLocalSide(0);
    auto* enemy = new TestUnit;
    enemy->side = SideByte(0);
    enemy->active = 1;
    enemy->spottedLevel = 0;
    field_.battle.AddUnit(enemy);
    auto* own = new TestUnit;
    own->side = SideByte(1);
    own->active = 1;
    field_.battle.AddUnit(own);
    field_.battle.SelectUnit(own);
    map().HandleCameraKey('8');
    EXPECT_EQ(field_.battle.selectedUnit, own);
    field_.battle.SelectUnit(enemy);
    map().HandleCameraKey('8');
    EXPECT_EQ(field_.battle.selectedUnit, nullptr);
    gGame = nullptr;
    gGameContext = nullptr;
}
} // namespace

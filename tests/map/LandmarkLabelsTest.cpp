// Landmark names over the view: shown when asked, only for blocks in view and points on the
// pane, kept inside the pane's edges, yellow on snow and light blue elsewhere. Also the pass
// that lets the battle draw its running effects, left out of picking.
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "map/NamedPoint.h"
#include "map/SceneFixture.h"
#include "models/BattleEffect.h"
#include "shell/GameOptions.h"

namespace {

class LandmarkLabelsTest : public SceneFixture {
  protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        game().SetOption(kOptionLandmarks, 1);
    }
    void AddLandmark(int cx, int cy, const char* name)
    {
        auto* point = new NamedPoint;
        point->first = static_cast<uint32_t>(cx);
        point->second = static_cast<uint32_t>(cy);
        point->name.AssignCString(name);
        map().NamedPoints()->AddToEnd(point);
    }
    // Pixels of the colour in the frame after the scene is drawn with its landmarks.
    int PixelsOf(uint8_t r, uint8_t g, uint8_t b)
    {
        ClearFrame(0);
        Frame();
        renderer().DrawQueuedLabels();
        device().Flush();
        const uint16_t wanted = app().MakePixel(r, g, b);
        int n = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                n += PixelAt(x, y) == wanted;
        return n;
    }
};

TEST_F(LandmarkLabelsTest, PlacedInsideThePaneOrNotAtAll)
{
    const struct {
        float sx, sy;
        int textWidth;
        bool drawn;
        int x, y;
    } rows[] = {
        {400.5f, 300.7f, 60, true, 400, 300}, {3.0f, 300.0f, 60, true, 40, 300},
        {799.0f, 300.0f, 61, true, 760, 300}, {400.0f, 2.0f, 60, true, 400, 10},
        {400.0f, 597.0f, 60, true, 400, 590}, {-1.0f, 300.0f, 60, false, 0, 0},
        {800.0f, 300.0f, 60, false, 0, 0},    {400.0f, 600.0f, 60, false, 0, 0},
        {400.0f, -0.5f, 60, false, 0, 0},
    };
    for (const auto& row : rows) {
        int32_t x = -1, y = -1;
        EXPECT_EQ(Battlefield::PlaceLandmarkLabel(row.sx, row.sy, 800, 600, row.textWidth, &x, &y), row.drawn)
            << row.sx << " " << row.sy;
        if (row.drawn) {
            EXPECT_EQ(x, row.x) << row.sx;
            EXPECT_EQ(y, row.y) << row.sy;
        }
    }
}

TEST_F(LandmarkLabelsTest, ColourByGroundAndOnlyWhenShown)
{
    AddLandmark(10, 14, "Harl Mill");
    Look(200.0f, 150.0f, 90.0f, 2);
    EXPECT_GT(PixelsOf(100, 225, 255), 10);
    EXPECT_EQ(PixelsOf(255, 255, 0), 0);
    battle().SetGroundCondition(7);
    EXPECT_GT(PixelsOf(255, 255, 0), 10);
    EXPECT_EQ(PixelsOf(100, 225, 255), 0);
    game().SetOption(kOptionLandmarks, 0);
    EXPECT_EQ(PixelsOf(255, 255, 0), 0);
}

TEST_F(LandmarkLabelsTest, YellowOnEverySnowGroundLightBlueOnTheRest)
{
    AddLandmark(10, 14, "Harl Mill");
    Look(200.0f, 150.0f, 90.0f, 2);
    // Ground conditions 6, 7 and 8 are light snow, snow and deep snow.
    for (int condition = 0; condition <= 8; ++condition) {
        battle().SetGroundCondition(condition);
        const bool snow = condition >= 6;
        EXPECT_EQ(PixelsOf(255, 255, 0) > 10, snow) << condition;
        EXPECT_EQ(PixelsOf(100, 225, 255) > 10, !snow) << condition;
    }
}

// An effect that only counts the steps it is asked to draw.
class CountedEffect : public BattleEffect {
  public:
    explicit CountedEffect(int* draws) : draws_(draws) {}
    void Draw(int32_t) override { ++*draws_; }

  private:
    int* draws_;
};

TEST_F(LandmarkLabelsTest, TheEffectsPassDrawsTheBattlesEffectsButNotWhilePicking)
{
    int draws = 0;
    battle().EffectList().AddToEnd(new CountedEffect(&draws));
    Look(200.0f, 150.0f, 90.0f, 2);
    ASSERT_TRUE(renderer().BeginFrame());
    map().DrawEffectsPass();
    EXPECT_EQ(draws, 1);
    pane_->BeginPick(400, 300);
    map().DrawEffectsPass();
    pane_->EndPick();
    EXPECT_EQ(draws, 1);
}

TEST_F(LandmarkLabelsTest, NothingBehindTheCameraOrInAHiddenBlock)
{
    AddLandmark(10, 2, "Behind");
    Look(200.0f, 150.0f, 90.0f, 2);
    EXPECT_EQ(PixelsOf(100, 225, 255), 0);
    map().NamedPoints()->RemoveAll(true);
    AddLandmark(-4, 14, "Off the map");
    AddLandmark(10, 400, "Far off the map");
    EXPECT_EQ(PixelsOf(100, 225, 255), 0);
}

} // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "battle/Battle.h"
#include "map/SceneFixture.h"
#include "map/TreeItem.h"
#include "map/Wind.h"
#include "shell/GameOptions.h"

namespace {

constexpr float kCeiling[4] = {0.02f, 0.23f, 0.73f, 2.0f};

// A 40 x 40 map: a wood in the middle, scattered trees round it, grass and brush elsewhere.
class TreeLayersTest : public SceneFixture {
  protected:
    void MakeWood()
    {
        auto* made = new Battlefield();
        ASSERT_TRUE(made->Allocate(40, 40));
        for (int x = 0; x < 40; ++x) {
            for (int y = 0; y < 40; ++y) {
                const float d = std::hypot(x - 20.0f, y - 20.0f);
                const uint8_t code = d < 6.0f ? 21 : (d < 9.0f ? 20 : (x < 8 ? 23 : (y < 8 ? 24 : 0)));
                made->SetCellSource(x, y, 10.0f + 0.3f * x, code, 0);
            }
        }
        made->BuildTerrain();
        made->FinishTerrain();
        battle().SetBattlefield(made);
        map().SetViewPane(pane_);
        map().LoadGraphics();
    }
    // The camera set up over the wood with every block in view; device calls recorded from here.
    void BeginPassFrame(int level)
    {
        Look(400.0f, 300.0f, 90.0f, level);
        calls.clear();
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        Array2D& blocks = map().BlockVisibility();
        for (uint32_t bx = 0; bx < 10; ++bx)
            for (uint32_t by = 0; by < 10; ++by)
                if (blocks.InBounds(bx, by))
                    blocks.At<uint8_t>(bx, by) = 2;
        calls.clear();
    }
    bool IsStandingTexture(const platform::Texture* t)
    {
        for (int r = 0; r < Battlefield::kTreeRows; ++r)
            for (int c = 0; c < Battlefield::kTreeColumns; ++c)
                if (map().StandingTreeTexture(r, c) && map().StandingTreeTexture(r, c)->GetTexture() == t)
                    return true;
        return false;
    }
    bool IsTopViewTexture(const platform::Texture* t)
    {
        for (int r = 0; r < Battlefield::kTreeRows; ++r)
            for (int c = 0; c < Battlefield::kTreeColumns; ++c)
                if (map().TopViewTreeTexture(r, c) && map().TopViewTreeTexture(r, c)->GetTexture() == t)
                    return true;
        return false;
    }
    std::pair<int, int> StandingAndTopCalls()
    {
        int standing = 0, top = 0;
        for (const Call& c : calls) {
            standing += IsStandingTexture(c.texture);
            top += IsTopViewTexture(c.texture);
        }
        return {standing, top};
    }
};

TEST_F(TreeLayersTest, GustKeepsWithinItsFloorAndCeilingForEveryWindStrength)
{
    for (int strength = 0; strength < 4; ++strength) {
        battle().conditionL = strength;
        gWindGust = 0.0f;
        gWindGustRate = 0.0f;
        const float w = kCeiling[strength], floor = std::max(0.35f * w - 0.05f, 0.0f);
        float lowest = 1e9f, highest = -1e9f;
        for (int frame = 0; frame < 10000; ++frame) {
            // Frame times from a fast machine to a stalled one.
            app().SetFrameDelta(static_cast<uint32_t>(5 + (frame * 37) % 400));
            map().AdvanceWindGust();
            lowest = std::min(lowest, gWindGust);
            highest = std::max(highest, gWindGust);
            ASSERT_GE(gWindGustRate, -1.0f);
            ASSERT_LE(gWindGustRate, 1.0f);
        }
        EXPECT_GE(lowest, floor) << strength;
        EXPECT_LE(highest, w) << strength;
        EXPECT_GT(highest, lowest) << "the gust moves at strength " << strength;
    }
    EXPECT_EQ(std::max(0.35f * kCeiling[0] - 0.05f, 0.0f), 0.0f);
}

// The sway angle is the side's camera heading less the direction the wind blows toward; its sine
// leans the trees sideways and the cube of its cosine, times the gust, stretches or squashes them.
TEST_F(TreeLayersTest, SwayFollowsTheCameraHeadingAgainstTheWind)
{
    struct Case {
        float cameraDegrees, windDegrees;
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.0f, 180.0f}, {90.0f, 0.0f}, {30.0f, 45.0f}, {200.0f, 292.5f}};
    battle().conditionL = 3;
    app().SetFrameDelta(40);
    for (const Case& c : cases) {
        map().SetCamera(kAxisSide, 400.0f, 300.0f, c.cameraDegrees * 0.017453292f, 2);
        battle().direction = c.windDegrees;
        gWindGust = 1.0f;
        gWindGustRate = 0.0f;
        map().AdvanceWindGust();
        const double A = c.cameraDegrees * 0.017453292 - (c.windDegrees + 180.0) * 0.017453292519444445;
        const double cosA = std::cos(A);
        EXPECT_NEAR(gWindSwaySin, std::sin(A), 1e-4) << c.cameraDegrees << " " << c.windDegrees;
        EXPECT_NEAR(gWindSwayScale, 1.0 - gWindGust * 0.01 * cosA * std::fabs(cosA) * std::fabs(cosA), 1e-5)
            << c.cameraDegrees << " " << c.windDegrees;
    }
    // Looking the way the wind comes from (heading 0, wind from 0) the full cosine is -1: a gust
    // stretches the trees; with the wind at the camera's back it squashes them.
    map().SetCamera(kAxisSide, 400.0f, 300.0f, 0.0f, 2);
    battle().direction = 0.0f;
    gWindGust = 1.0f;
    map().AdvanceWindGust();
    EXPECT_GT(gWindSwayScale, 1.0f);
    battle().direction = 180.0f;
    gWindGust = 1.0f;
    map().AdvanceWindGust();
    EXPECT_LT(gWindSwayScale, 1.0f);
}

// The sway range grows with the wind's gust ceiling, the zoom and the screen's width, and is none
// below two tree layers.
TEST_F(TreeLayersTest, SwayRangeFollowsWindZoomAndScreenWidth)
{
    const float width = static_cast<float>(app().ScreenWidth());
    for (int strength = 0; strength < 4; ++strength) {
        battle().conditionL = strength;
        for (int zoom : {1, 4, 16}) {
            game().SetOption(ZoomOption, static_cast<int8_t>(zoom));
            for (int trees = 0; trees <= 4; ++trees) {
                game().SetOption(kOptionTreeDisplay, static_cast<int8_t>(trees));
                map().AdvanceWindGust();
                const float w = kCeiling[strength];
                const float expected = trees < 2 ? 0.0f : 0.045f * w * w * zoom * width * width;
                EXPECT_FLOAT_EQ(gTreeSwayRangeSq, expected) << strength << " " << zoom << " " << trees;
            }
        }
    }
}

TEST_F(TreeLayersTest, LayerZeroHoldsATreeOfEveryWoodedCell)
{
    MakeWood();
    std::set<std::pair<int, int>> wooded, inLayerZero;
    int total = 0;
    for (int n = 0; n < Battlefield::kTreeLayers; ++n) {
        PointerList* layer = map().TreeLayer(n);
        total += layer->Count();
        for (int k = 0; k < layer->Count(); ++k) {
            const auto* tree = static_cast<const TreeItem*>(layer->GetAt(k));
            const std::pair<int, int> cell{static_cast<int>(tree->x / 20.0f),
                                           static_cast<int>(tree->y / 20.0f)};
            wooded.insert(cell);
            if (n == 0)
                inLayerZero.insert(cell);
        }
    }
    EXPECT_EQ(total, map().FeatureItems()->Count());
    EXPECT_GT(map().TreeLayer(3)->Count(), 0) << "a wood fills the fourth layer";
    EXPECT_EQ(wooded, inLayerZero);
}

TEST_F(TreeLayersTest, TreeDisplayOneDrawsOnlyTheFirstLayerWithoutSway)
{
    MakeWood();
    for (int option = 1; option <= 4; ++option) {
        SCOPED_TRACE(option);
        game().SetOption(kOptionTreeDisplay, static_cast<int8_t>(option));
        battle().conditionL = 3;
        BeginPassFrame(2);
        map().DrawTreeLayers();
        int expected = 0;
        for (int n = 0; n < option; ++n)
            expected += map().TreeLayer(n)->Count();
        EXPECT_EQ(map().StandingTreesDrawn(), expected);
        EXPECT_EQ(map().TopViewTreesDrawn(), 0);
        EXPECT_GT(StandingAndTopCalls().first, 0);
        if (option == 1) {
            EXPECT_EQ(gTreeSwayRangeSq, 0.0f);
        } else {
            EXPECT_GT(gTreeSwayRangeSq, 0.0f);
        }
    }
    game().SetOption(kOptionTreeDisplay, 0);
    BeginPassFrame(2);
    map().DrawTreeLayers();
    EXPECT_TRUE(calls.empty());
}

TEST_F(TreeLayersTest, TreesStandOrAreSeenFromAboveByTheViewLevel)
{
    MakeWood();
    game().SetOption(kOptionTreeDisplay, 1);
    const int trees = map().TreeLayer(0)->Count();
    const struct {
        int level, previous;
        float transition;
        bool standing;
    } cases[] = {
        {3, 3, 0.0f, true}, {4, 5, 0.0f, true},  {4, 5, 0.5f, false},
        {4, 3, 0.5f, true}, {5, 4, 0.0f, false}, {6, 6, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level * 100 + c.previous * 10 + static_cast<int>(c.transition * 2));
        BeginPassFrame(c.level);
        map().SetPreviousViewLevel(c.previous);
        map().SetLevelTransition(c.transition);
        map().DrawTreeLayers();
        EXPECT_EQ(std::make_pair(map().StandingTreesDrawn(), map().TopViewTreesDrawn()),
                  c.standing ? std::make_pair(trees, 0) : std::make_pair(0, trees));
        const std::pair<int, int> seen = StandingAndTopCalls();
        EXPECT_EQ(seen.first > 0, c.standing);
        EXPECT_EQ(seen.second > 0, !c.standing);
    }
}

TEST_F(TreeLayersTest, NothingIsDrawnWhilePicking)
{
    MakeWood();
    game().SetOption(kOptionTreeDisplay, 4);
    BeginPassFrame(2);
    renderer().pickMode = 1;
    map().DrawTreeLayers();
    map().DrawGroundDecorations();
    renderer().pickMode = 0;
    EXPECT_TRUE(calls.empty());
}

// Pictures for a person to look at: the wood with all four layers and every decoration, standing
// from the ground and seen from above at level 6.
TEST_F(TreeLayersTest, PicturesOfAWoodWithItsLayersAndDecorations)
{
    MakeWood();
    game().SetOption(kOptionTreeDisplay, 4);
    game().SetOption(kOptionTerrainElements, 4);
    // A strong wind blowing across the view toward its right (the camera looks along 60 degrees),
    // at the top of a gust: the near trees lean to the right.
    battle().conditionL = 3;
    battle().direction = 150.0f;
    const struct {
        const char* name;
        int level;
        float x, y, yaw;
    } shots[] = {{"scene-wood-level1.png", 1, 300, 250, 60},
                 {"scene-wood-level3.png", 3, 250, 150, 60},
                 {"scene-wood-level6.png", 6, 400, 400, 90}};
    for (const auto& shot : shots) {
        Look(shot.x, shot.y, shot.yaw, shot.level);
        gWindGust = 2.0f;
        gWindGustRate = 0.0f;
        ClearFrame(app().MakePixel(255, 0, 255));
        Frame();
        const platform::Surface565& f = app().Frame();
        EXPECT_TRUE(WritePng565(shot.name, f.pixels, f.width, f.height, f.pitch)) << shot.name;
        EXPECT_GT(calls.size(), 100u) << shot.name;
        renderer().EndFrame();
    }
}

} // namespace

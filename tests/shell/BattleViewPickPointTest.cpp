// Where a pick of the battle view puts the map's pick point over structures: drawn in the real
// scene, a building's or bridge's face under the cursor becomes the map's selected item, which
// pulls the point toward its cell; a hit from a building's upper-floor height up stands on that
// floor. Open ground keeps the point the renderer found.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/Battle.h"
#include "map/MapStructure.h"
#include "map/SceneFixture.h"
#include "shell/BattleViewPane.h"

namespace {

constexpr float kGround = 10.0f;

class BattleViewPickPointTest : public SceneFixture {
  protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        game().SetLocalSide(0);
        game().SetOption(kOptionBuildingTransparency, 0);
        pane_->SetVisible(false);
        view_ = new BattleViewPane;
        view_->battlefield = &map();
        view_->Place(nullptr, 0, 0, 800, 510);
        map().SetViewPane(view_);
        battle().inSetup = 0;
        house_ = Add(49, 10, 10, 6.0f);
        bridge_ = Add(53, 5, 10, 5.0f);
    }
    void TearDown() override
    {
        map().SetViewPane(nullptr);
        delete view_;
        SceneFixture::TearDown();
    }
    // A standing structure of the kind on a square footprint of half-size s round the cell's
    // middle, stamped into the map.
    MapStructure* Add(int32_t kind, int cx, int cy, float s)
    {
        const float x = (static_cast<float>(cx) + 0.5f) * 20.0f, y = (static_cast<float>(cy) + 0.5f) * 20.0f;
        const float corners[4][2] = {{x - s, y - s}, {x - s, y + s}, {x + s, y + s}, {x + s, y - s}};
        auto* made = new MapStructure(&map());
        made->Init(kind, kGround, 0, corners, false);
        made->StampFootprint();
        map().Structures()->AddToEnd(made);
        return made;
    }
    // Where a map point shows in the pane after a drawn frame.
    void ScreenOf(float x, float y, float z, int32_t& sx, int32_t& sy)
    {
        ASSERT_TRUE(renderer().BeginFrame());
        view_->Draw();
        device().Flush();
        float px = x, py = y;
        ASSERT_TRUE(gRenderer->ProjectPoint(&px, &py, z, false)) << x << "," << y << "," << z;
        sx = static_cast<int32_t>(px);
        sy = static_cast<int32_t>(py);
    }
    // A pick with the marker on, as a press makes it: the renderer's own hit point and the item.
    struct Pick {
        bool hit = false;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        MapStructure* item = nullptr;
    };
    Pick PickAtPoint(float x, float y, float z)
    {
        int32_t sx = 0, sy = 0;
        ScreenOf(x, y, z, sx, sy);
        map().MarkerEnabled(true);
        map().cursorPoint[0] = map().cursorPoint[1] = map().cursorPoint[2] = -1.0f;
        view_->PickAt(sx, sy);
        Pick pick;
        pick.hit = renderer().GetPickPoint(pick.x, pick.y, pick.z);
        float ix = pick.x, iy = pick.y;
        pick.item = map().SelectedItem(ix, iy);
        map().MarkerEnabled(false);
        return pick;
    }
    static float Pulled(float v, float centre) { return v + std::clamp(centre - v, -1.3f, 1.3f); }

    BattleViewPane* view_ = nullptr;
    MapStructure* house_ = nullptr;
    MapStructure* bridge_ = nullptr;
};

} // namespace

TEST_F(BattleViewPickPointTest, FromAboveARoofIsTheUpperFloorAndADeckItsOwnHeight)
{
    // Straight down on the map's middle.
    Look(180.0f, 200.0f, 90.0f, 6);
    const float deck = static_cast<float>(map().GroundHeight(110.0f, 210.0f));
    ASSERT_GT(deck, kGround + 5.0f) << "the bridge's deck is stamped as its ground";

    // The roof near its corner: pulled 1.3 m each way toward the middle, then raised to the floor
    // 6 m over the ground, well below the roof.
    Pick pick = PickAtPoint(205.0f, 215.0f, kGround + 9.6f);
    ASSERT_TRUE(pick.hit);
    ASSERT_EQ(pick.item, house_);
    EXPECT_GE(pick.z, kGround + 6.0f);
    EXPECT_FLOAT_EQ(map().cursorPoint[0], Pulled(pick.x, 210.0f));
    EXPECT_FLOAT_EQ(map().cursorPoint[1], Pulled(pick.y, 210.0f));
    EXPECT_NEAR(map().cursorPoint[0] - pick.x, 1.3f, 1e-4f);
    EXPECT_NEAR(map().cursorPoint[1] - pick.y, -1.3f, 1e-4f);
    EXPECT_FLOAT_EQ(map().cursorPoint[2],
                    static_cast<float>(map().GroundHeight(map().cursorPoint[0], map().cursorPoint[1])) +
                        6.0f);
    EXPECT_FLOAT_EQ(map().cursorPoint[2],
                    static_cast<float>(map().SurfaceHeight(map().cursorPoint[0], map().cursorPoint[1])));

    // The deck near its edge: pulled onto the deck, at the deck's own height.
    pick = PickAtPoint(106.0f, 214.0f, deck);
    ASSERT_TRUE(pick.hit);
    ASSERT_EQ(pick.item, bridge_);
    EXPECT_FLOAT_EQ(map().cursorPoint[0], Pulled(pick.x, 110.0f));
    EXPECT_FLOAT_EQ(map().cursorPoint[1], Pulled(pick.y, 210.0f));
    EXPECT_FALSE(bridge_->hitElevated);
    EXPECT_FLOAT_EQ(map().cursorPoint[2],
                    static_cast<float>(map().GroundHeight(map().cursorPoint[0], map().cursorPoint[1])));
    EXPECT_NEAR(map().cursorPoint[2], deck, 0.05f);

    // Open ground: no item, and the point is the renderer's own.
    pick = PickAtPoint(160.0f, 180.0f, kGround);
    ASSERT_TRUE(pick.hit);
    EXPECT_EQ(pick.item, nullptr);
    EXPECT_EQ(map().cursorPoint[0], pick.x);
    EXPECT_EQ(map().cursorPoint[1], pick.y);
    EXPECT_EQ(map().cursorPoint[2], static_cast<float>(map().GroundHeight(pick.x, pick.y)));
}

TEST_F(BattleViewPickPointTest, AWallIsTheUpperFloorOnlyFromTheFloorsHeightUp)
{
    // South of the building, looking down north at its near wall (y = 204). The pick's ray must
    // come down into the block's ground box to find the block at all, so the eye is above the
    // wall's points.
    Look(210.0f, 175.0f, 90.0f, 2);
    struct Case {
        float z;
        bool upstairs;
    };
    for (const Case c : {Case{kGround + 2.5f, false}, Case{kGround + 8.5f, true}}) {
        const Pick pick = PickAtPoint(210.0f, 204.0f, c.z);
        ASSERT_TRUE(pick.hit) << c.z;
        ASSERT_EQ(pick.item, house_) << c.z << " hit " << pick.x << "," << pick.y << "," << pick.z;
        EXPECT_NEAR(pick.y, 204.0f, 0.05f) << "the wall's plane, " << c.z;
        EXPECT_NEAR(pick.z, c.z, 0.5f);
        // Off the wall and into the building.
        EXPECT_FLOAT_EQ(map().cursorPoint[1], pick.y + 1.3f) << c.z;
        const auto ground =
            static_cast<float>(map().GroundHeight(map().cursorPoint[0], map().cursorPoint[1]));
        EXPECT_FLOAT_EQ(map().cursorPoint[2], c.upstairs ? ground + 6.0f : ground) << c.z;
    }
}

TEST_F(BattleViewPickPointTest, AFireTargetOverARoofAimsAtTheUpperFloor)
{
    Look(180.0f, 200.0f, 90.0f, 6);
    int32_t sx = 0, sy = 0;
    ScreenOf(212.0f, 207.0f, kGround + 9.6f, sx, sy);
    game().SetScreenMode(1);
    view_->MouseStillDown(sx, sy, true, false);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    ASSERT_TRUE(renderer().GetPickPoint(x, y, z));
    EXPECT_FLOAT_EQ(map().cursorPoint[0], Pulled(x, 210.0f));
    EXPECT_FLOAT_EQ(map().cursorPoint[1], Pulled(y, 210.0f));
    EXPECT_FLOAT_EQ(map().cursorPoint[2],
                    static_cast<float>(map().SurfaceHeight(map().cursorPoint[0], map().cursorPoint[1])));
    EXPECT_FALSE(map().IsMarkerEnabled());
    // The item went with the marker: a later pick without it is not pulled.
    float px = 212.0f, py = 207.0f;
    EXPECT_EQ(map().SelectedItem(px, py), nullptr);
    game().SetScreenMode(0);
}

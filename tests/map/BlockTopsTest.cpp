#include <gtest/gtest.h>

#include <algorithm>

#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "framework/PointerList.h"
#include "map/FlameTop.h"
#include "map/StructureFixture.h"
#include "map/TreeItem.h"
#include "render/BoundingBox.h"
#include "shell/GameOptions.h"

namespace {

// A flat map at 10 m: what stands on it reaches above the ground of its 80-m block.
class BlockTopsTest : public StructureFixture {
  protected:
    void SetUp() override
    {
        StructureFixture::SetUp();
        UseMap(40, 40, [](int, int) { return 10.0f; });
    }
    // Whether a box of the block's footprint from lo up to hi is in the current view.
    static bool BoxSeen(uint32_t bx, uint32_t by, float lo, float hi)
    {
        BoundingBox box;
        box.Set(80.0f * static_cast<float>(bx) + 40.0f, 80.0f * static_cast<float>(by) + 40.0f, lo, 80.0f,
                80.0f, hi - lo);
        return box.IsVisible();
    }
    uint8_t Class(uint32_t bx, uint32_t by) { return map().BlockVisibility().At<uint8_t>(bx, by); }
    TreeItem& AddTree(float x, float y, float size, bool large)
    {
        auto* tree = new TreeItem;
        tree->x = x;
        tree->y = y;
        tree->height = 9.8f;
        tree->size = size;
        tree->large = large ? 1 : 0;
        map().FeatureItems()->Append(tree);
        return *tree;
    }
    // Device calls of the frame drawn with any frame of the flame loop.
    int FlameCalls()
    {
        int n = 0;
        for (int i = 0; i < Battlefield::kFlameFrames; ++i)
            n += CallsWith(map().FlameFrameTexture(i));
        return n;
    }
    // Device calls of the frame drawn with the neutral flag cloth; none while it has no texture
    // (a flag never drawn has not asked for it).
    int NeutralClothCalls()
    {
        const PictureResource* cloth = map().FlagPicture(9);
        return cloth && cloth->GetTexture() ? CallsWith(cloth) : 0;
    }
    // Device calls of the frame drawn with any smoke column's picture.
    int SmokeCalls()
    {
        int n = 0;
        for (int type = 0; type < 4; ++type)
            n += CallsWith(map().SmokeColumnTexture(type));
        return n;
    }
    // Device calls of the frame drawn with any of the structure's pictures.
    int CallsOf(const MapStructure& s) const
    {
        int n = 0;
        for (int slot = 0; slot < 13; ++slot)
            if (s.Picture(slot))
                n += CallsWith(s.Picture(slot));
        return n;
    }
};

TEST_F(BlockTopsTest, AStructureReachesNoHigherThanItsTop)
{
    // Every kind, standing in each occupancy and fallen, from near and from high up: what its
    // model hands the renderer (heights above its base) stays under its top.
    for (int kind = 45; kind <= 65; ++kind) {
        float highest = -1.0f;
        for (int state = 0; state < 4; ++state) {
            for (int level : {0, 3}) {
                MapStructure& s = Add(kind, 5, 5);
                s.LoadGraphics(true);
                if (state == 3)
                    s.Collapse(false);
                Prepare(5, 5, level);
                s.occupancy = static_cast<uint8_t>(state < 3 ? state : 0);
                s.Draw();
                for (const HandedPrimitive& p : handed)
                    highest = std::max(highest, p.TopZ());
                ASSERT_LE(s.baseHeight + highest, s.TopHeight() + 1e-4f) << kind << " state " << state;
            }
        }
        EXPECT_GT(highest, 0.0f) << kind;
    }
    // The tall kinds reach their tops exactly: the box is no taller than it must be.
    const struct {
        int kind;
        float top;
    } rows[] = {{49, 12.0f}, {64, 22.7f}, {53, 12.0f * map().HeightUnit()}, {51, 6.0f * map().HeightUnit()}};
    for (const auto& row : rows) {
        MapStructure& s = Add(row.kind, 6, 6);
        s.LoadGraphics(true);
        Prepare(6, 6, 0);
        s.Draw();
        float highest = -1.0f;
        for (const HandedPrimitive& p : handed)
            highest = std::max(highest, p.TopZ());
        EXPECT_NEAR(highest, row.top, 1e-4f) << row.kind;
        EXPECT_NEAR(s.TopHeight(), s.baseHeight + row.top, 1e-4f) << row.kind;
    }
}

TEST_F(BlockTopsTest, ABlocksTopIsItsTallestTreeOrStructure)
{
    const TreeItem& tall = AddTree(100.0f, 100.0f, 10.0f, true); // block (1, 1)
    AddTree(110.0f, 110.0f, 11.0f, false);                       // lower, same block
    const TreeItem& bush = AddTree(250.0f, 20.0f, 3.0f, false);  // block (3, 0)
    map().BuildBlockTreeTops();
    EXPECT_FLOAT_EQ(tall.TopHeight(), 9.8f + 20.0f * 1.02f);
    MapStructure& hall = Add(64, 2, 5);     // block (0, 1)
    MapStructure& house = Add(49, 11, 10);  // block (2, 2)
    MapStructure& shed = Add(65, 13, 9);    // block (3, 2), below the house's block's top
    MapStructure& building = Add(53, 5, 6); // block (1, 1): under the tall tree
    Look(400.0f, 400.0f, 0.0f, 6);
    Frame();
    const Array2D& trees = map().BlockTreeTop();
    const Array2D& tops = map().BlockTop();
    ASSERT_EQ(tops.Rows(), 10u);
    ASSERT_EQ(tops.Columns(), 10u);
    for (uint32_t bx = 0; bx < 10; ++bx) {
        for (uint32_t by = 0; by < 10; ++by) {
            float tree = 10.0f, top = 10.0f;
            if (bx == 1 && by == 1)
                tree = top = tall.TopHeight();
            else if (bx == 3 && by == 0)
                tree = top = bush.TopHeight();
            else if (bx == 0 && by == 1)
                top = hall.TopHeight();
            else if (bx == 2 && by == 2)
                top = house.TopHeight();
            else if (bx == 3 && by == 2)
                top = shed.TopHeight();
            EXPECT_FLOAT_EQ(trees.At<float>(bx, by), tree) << bx << ", " << by;
            EXPECT_FLOAT_EQ(tops.At<float>(bx, by), top) << bx << ", " << by;
        }
    }
    EXPECT_LT(building.TopHeight(), tall.TopHeight());
    EXPECT_GT(bush.TopHeight(), 10.0f);
    // A structure on a cell beyond the grid raises nothing.
    Add(49, 45, 2);
    map().InvalidateView();
    Frame();
    EXPECT_FLOAT_EQ(tops.At<float>(9, 0), 10.0f);
}

TEST_F(BlockTopsTest, APickAtTheLowestLevelFindsABuildingWhoseBlocksGroundIsOutOfItsView)
{
    MapStructure& house = Add(49, 15, 10); // block (3, 2), its near wall at x = 305.2
    house.LoadGraphics(true);
    Look(200.0f, 210.0f, 0.0f, 0);
    Frame();
    float sx = 305.2f, sy = 210.0f;
    ASSERT_TRUE(renderer().ProjectPoint(&sx, &sy, 17.0f, false)) << "the wall 7 m up, above the eye";
    map().MarkerEnabled(true);
    map().InvalidateView();
    pane_->BeginPick(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
    map().DrawScene();
    EXPECT_FALSE(BoxSeen(3, 2, 10.0f, 10.0f)) << "the pick's ray passes over the block's ground";
    EXPECT_NE(Class(3, 2), 0) << "but the house rises into it";
    pane_->ResolvePick();
    map().DrawScene();
    pane_->EndPick();
    float x = 0.0f, y = 0.0f, z = 0.0f;
    ASSERT_TRUE(renderer().GetPickPoint(x, y, z));
    EXPECT_NEAR(x, 305.2f, 0.5f);
    EXPECT_NEAR(z, 17.0f, 0.5f);
    EXPECT_EQ(map().SelectedItem(x, y), &house);
}

TEST_F(BlockTopsTest, AStructureRisingIntoTheViewFromBelowItsBottomEdgeIsDrawn)
{
    // Looking along x from short of block (2, 2)'s far edge: the block's ground lies below the
    // view's bottom edge, the upper part of the structure in it does not.
    const struct {
        int kind, level;
        float cameraX;
    } rows[] = {{49, 2, 246.0f}, {64, 2, 250.0f}, {64, 3, 260.0f}, {64, 4, 274.0f}};
    for (const auto& row : rows) {
        UseMap(40, 40, [](int, int) { return 10.0f; });
        MapStructure& s = Add(row.kind, 11, 10);
        s.LoadGraphics(true);
        Look(row.cameraX, 210.0f, 0.0f, row.level);
        Frame();
        EXPECT_FALSE(BoxSeen(2, 2, 10.0f, 10.0f)) << row.kind << " at level " << row.level;
        EXPECT_EQ(Class(2, 2), 1) << row.kind << " at level " << row.level;
        EXPECT_GT(CallsOf(s), 0) << row.kind << " at level " << row.level;
    }
}

TEST_F(BlockTopsTest, AVictoryFlagRisingIntoTheViewFromBelowItsBottomEdgeIsDrawn)
{
    // A large flag in block (2, 2), looked at as the structures above: the block's ground lies
    // below the view's bottom edge, the upper part of the flag (grown with the level) does not.
    game().SetOption(kViewVictoryFlags, 1);
    const struct {
        int level;
        float cameraX;
    } rows[] = {{2, 242.0f}, {2, 244.0f}, {3, 258.0f}};
    for (const auto& row : rows) {
        UseMap(40, 40, [](int, int) { return 10.0f; });
        battle().ObjectiveFlags().RemoveAll(true);
        auto* flag = new ObjectiveFlag(220.0f, 200.0f, 1);
        battle().ObjectiveFlags().AddToEnd(flag);
        Look(row.cameraX, 210.0f, 0.0f, row.level);
        Frame();
        EXPECT_FALSE(BoxSeen(2, 2, 10.0f, 10.0f)) << "level " << row.level;
        EXPECT_GT(map().VictoryFlagTop(*flag), 10.0f + 7.5f * 1.75f) << "level " << row.level;
        EXPECT_FLOAT_EQ(map().BlockTop().At<float>(2, 2), map().VictoryFlagTop(*flag))
            << "level " << row.level;
        EXPECT_EQ(Class(2, 2), 1) << "level " << row.level;
        EXPECT_GT(NeutralClothCalls(), 0) << "the cloth is drawn at level " << row.level;
    }
    battle().ObjectiveFlags().RemoveAll(true);
}

TEST_F(BlockTopsTest, ALargeFlagsClothReachingIntoTheViewFromAHiddenBlockIsDrawn)
{
    // A large flag by block (2, 2)'s east edge, its cloth turned across the line to an eye in the
    // south and spreading east into the next block: the view takes in the cloth but not the
    // flag's block.
    game().SetOption(kViewVictoryFlags, 1);
    map().LoadGraphics();
    auto* flag = new ObjectiveFlag(238.0f, 200.0f, 1);
    battle().ObjectiveFlags().AddToEnd(flag);
    const struct {
        int level;
        float x, y, yaw;
    } rows[] = {{1, 256.0f, 184.0f, 75.0f}, {2, 272.0f, 152.0f, 60.0f}};
    for (const auto& row : rows) {
        Look(row.x, row.y, row.yaw, row.level);
        Frame();
        EXPECT_EQ(Class(2, 2), 0) << "level " << row.level;
        EXPECT_GT(NeutralClothCalls(), 0) << "the cloth is drawn at level " << row.level;
    }
    battle().ObjectiveFlags().RemoveAll(true);
    map().FreeGraphics();
}

TEST_F(BlockTopsTest, ABurningCellsFlamesRaiseItsBlocksTop)
{
    // Low flames from near the ground, wall flames, and tall boxes of flame seen from high up.
    map().LoadEffectTextures();
    Add(49, 5, 5);
    const struct {
        int cx, cy, fire, level;
    } rows[] = {{11, 10, 7, 2}, {11, 10, 6, 3}, {5, 5, 6, 2}, {11, 10, 6, 5}, {5, 5, 5, 7}};
    for (const auto& row : rows) {
        map().CellEffectLevel(11, 10) = 0;
        map().CellEffectLevel(5, 5) = 0;
        map().CellEffectLevel(row.cx, row.cy) = static_cast<uint8_t>(row.fire);
        Look(100.0f, 100.0f, 0.0f, row.level);
        Frame();
        const float top = CellFlameTop(map(), row.cx, row.cy);
        EXPECT_GT(top, 10.5f) << row.fire << " at level " << row.level;
        EXPECT_GE(
            map().BlockTop().At<float>(static_cast<uint32_t>(row.cx / 4), static_cast<uint32_t>(row.cy / 4)),
            top)
            << row.fire << " at level " << row.level;
    }
}

TEST_F(BlockTopsTest, AFireStartedOrBroughtBackByARewindAsksForANewClassification)
{
    map().ClearViewDirty();
    map().ImpactAt(230.0f, 210.0f, true, false);
    ASSERT_NE(map().CellEffectLevel(11, 10), 0);
    EXPECT_TRUE(map().IsViewDirty()) << "started";
    map().SaveTurnStartState();
    map().CellEffectLevel(11, 10) = 0;
    map().ClearViewDirty();
    map().RestoreTurnStartState(nullptr);
    EXPECT_NE(map().CellEffectLevel(11, 10), 0);
    EXPECT_TRUE(map().IsViewDirty()) << "restored";
}

TEST_F(BlockTopsTest, AFireStartedInAHiddenBlockIsDrawnUntilTheRewindPutsItOut)
{
    // Looking along x from just past block (2, 2)'s far edge, its ground below the view's bottom
    // edge: the block is out of view until a fire in its far column raises its box, then the
    // flames rising into the view are drawn with the smoke over them; the rewind to the turn's
    // start puts the fire out and takes the block out of view again. The fire burns in the far
    // column's last cell, where the flames' places (the map's own) rise into all three views.
    game().SetOption(kOptionSmokeGraphics, 2);
    const struct {
        int level;
        float cameraX;
        bool smoke;
    } rows[] = {{1, 242.5f, false}, {2, 241.1f, true}, {3, 256.7f, true}};
    for (const auto& row : rows) {
        UseMap(40, 40, [](int, int) { return 10.0f; });
        map().LoadEffectTextures();
        map().SaveTurnStartState();
        Look(row.cameraX, 230.0f, 0.0f, row.level);
        Frame();
        EXPECT_EQ(Class(2, 2), 0) << "level " << row.level;
        EXPECT_EQ(FlameCalls() + SmokeCalls(), 0) << "level " << row.level;

        map().ImpactAt(230.0f, 230.0f, true, false);
        ASSERT_NE(map().CellEffectLevel(11, 11), 0);
        Frame();
        EXPECT_FALSE(BoxSeen(2, 2, 10.0f, 10.0f)) << "the block's ground is still out at level " << row.level;
        EXPECT_GT(map().BlockTop().At<float>(2, 2), 10.0f) << "level " << row.level;
        EXPECT_EQ(Class(2, 2), 1) << "level " << row.level;
        EXPECT_GT(FlameCalls(), 0) << "level " << row.level;
        EXPECT_EQ(SmokeCalls() > 0, row.smoke) << "level " << row.level;

        map().RestoreTurnStartState(nullptr);
        ASSERT_EQ(map().CellEffectLevel(11, 11), 0);
        Frame();
        EXPECT_FLOAT_EQ(map().BlockTop().At<float>(2, 2), 10.0f) << "level " << row.level;
        EXPECT_EQ(Class(2, 2), 0) << "level " << row.level;
        EXPECT_EQ(FlameCalls() + SmokeCalls(), 0) << "level " << row.level;
    }
}

} // namespace

#include <gtest/gtest.h>

#include "map/SceneFixture.h"
#include "render/BoundingBox.h"

namespace {

class BlockVisibilityTest : public SceneFixture {
  protected:
    uint8_t& Class(int bx, int by) { return map().BlockVisibility().At<uint8_t>(bx, by); }
    int Blocks(uint8_t value)
    {
        int n = 0;
        const Array2D& grid = map().BlockVisibility();
        for (uint32_t x = 0; x < grid.Rows(); ++x)
            for (uint32_t y = 0; y < grid.Columns(); ++y)
                n += grid.At<uint8_t>(x, y) == value;
        return n;
    }
    // The class a box of the block's footprint and height range gets in the current view.
    uint8_t Expected(float cx, float cy, float lo, float hi)
    {
        BoundingBox box;
        box.Set(cx, cy, lo, 80.0f, 80.0f, hi - lo);
        bool partly = false;
        if (!box.IsVisible(&partly))
            return 0;
        return partly ? 1 : 2;
    }
};

TEST_F(BlockVisibilityTest, OnlyTheFrameAfterAnInvalidationReclassifies)
{
    UseMap(40, 40, [](int, int) { return 10.0f; });
    Look(400.0f, 100.0f, 90.0f, 2);
    Frame();
    EXPECT_FALSE(map().IsViewDirty());
    EXPECT_GT(Blocks(2) + Blocks(1), 0);
    EXPECT_GT(Blocks(0), 0);
    // Marks that a reclassification would overwrite.
    const Array2D& grid = map().BlockVisibility();
    for (uint32_t x = 0; x < grid.Rows(); ++x)
        for (uint32_t y = 0; y < grid.Columns(); ++y)
            grid.At<uint8_t>(x, y) = 9;
    Frame();
    EXPECT_EQ(Blocks(9), static_cast<int>(grid.Count())) << "the second frame reuses the classes";
    map().InvalidateView();
    Frame();
    EXPECT_EQ(Blocks(9), 0);
}

TEST_F(BlockVisibilityTest, FlatBlocksAreBoxesOfNoHeightAtTheirGround)
{
    UseMap(40, 40, [](int, int) { return 17.0f; });
    Look(400.0f, 200.0f, 60.0f, 2);
    Frame();
    const Array2D& grid = map().BlockVisibility();
    for (uint32_t x = 0; x < grid.Rows(); ++x)
        for (uint32_t y = 0; y < grid.Columns(); ++y) {
            ASSERT_EQ(map().BlockLowest().At<float>(x, y), map().BlockHighest().At<float>(x, y));
            EXPECT_EQ(grid.At<uint8_t>(x, y), Expected(80.0f * x + 40.0f, 80.0f * y + 40.0f, 17.0f, 17.0f))
                << x << ", " << y;
        }
}

TEST_F(BlockVisibilityTest, AShortLastRowIsCentredAsIfFull)
{
    // 200 m across: the last blocks cover 160 to 200 m but are centred at 200 m.
    UseMap(10, 10, [](int x, int y) { return 5.0f + x + y; });
    ASSERT_EQ(map().BlockVisibility().Rows(), 3u);
    // Straight down from 450 m with the view's west edge about 225 m east, where it cuts the
    // last column of blocks but misses what a centre on the short blocks' own middle would span.
    Look(449.0f, 100.0f, 90.0f, 6);
    Frame();
    const Array2D& grid = map().BlockVisibility();
    for (uint32_t x = 0; x < grid.Rows(); ++x)
        for (uint32_t y = 0; y < grid.Columns(); ++y) {
            const float lo = map().BlockLowest().At<float>(x, y), hi = map().BlockHighest().At<float>(x, y);
            EXPECT_EQ(grid.At<uint8_t>(x, y), Expected(80.0f * x + 40.0f, 80.0f * y + 40.0f, lo, hi)) << x;
        }
    // Centred on the short block's own middle, the last column would have been missed.
    EXPECT_EQ(Class(2, 1), 1);
    EXPECT_EQ(
        Expected(180.0f, 120.0f, map().BlockLowest().At<float>(2, 1), map().BlockHighest().At<float>(2, 1)),
        0);
}

TEST_F(BlockVisibilityTest, APickLeavesTheNextFrameToClassifyForItsOwnView)
{
    UseMap(40, 40, [](int, int) { return 10.0f; });
    Look(400.0f, 100.0f, 90.0f, 2);
    Frame();
    map().InvalidateView();
    pane_->BeginPick(400, 300);
    map().DrawScene();
    pane_->EndPick();
    EXPECT_TRUE(map().IsViewDirty());
    Frame();
    EXPECT_FALSE(map().IsViewDirty());
    EXPECT_GT(Blocks(1) + Blocks(2), 4);
}

} // namespace

/*
 * Builds framed boxes with CreateFramedPane and reads back their child panes to check size,
 * centring and the place and kind of each corner and side picture. The outcome depends on two
 * pieces of shared state, the app's 3-D setting and gBattle, so each test sets them before it
 * creates a box. The last test draws both widths into one picture and checks only that it is
 * saved.
 */
#include "battle/FramedPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "battle/Battle.h"
#include "framework/PicturePane.h"
#include "framework/PictureResource.h"
#include "framework/TextPane.h"
#include "support/AppFixture.h"

namespace {

class FramedPaneTest : public PictureAppFixture {
  protected:
    // The test of the 3-D display outside a battle leaves gBattle set to its own battle; clearing
    // it here keeps that pointer from the next test.
    void TearDown() override
    {
        PictureAppFixture::TearDown();
        gBattle = nullptr;
    }
};

// Where each frame picture stands in the box, from its left and top edges, with its kind.
struct Tile {
    uint32_t id;
    int32_t x, y;
    uint32_t kind;
    // All four fields are compared, so a picture in the right place but of the wrong kind is no
    // match.
    bool operator==(const Tile&) const = default;
};

// Children that are not picture panes, or hold no picture, are passed over. Positions are taken
// from the box's own corner, so the expected numbers hold wherever the box is centred.
std::vector<Tile> TilesOf(const Pane& box)
{
    std::vector<Tile> tiles;
    for (int i = 0; i < box.ChildCount(); ++i) {
        const auto* tile = dynamic_cast<const PicturePane*>(box.ChildAt(i));
        if (!tile || !tile->Picture())
            continue;
        const Rect& r = tile->GetBounds();
        tiles.push_back({tile->Picture()->Number(), r.left - box.GetBounds().left,
                         r.top - box.GetBounds().top, tile->Picture()->Kind()});
    }
    return tiles;
}

bool Has(const std::vector<Tile>& tiles, const Tile& tile)
{
    return std::find(tiles.begin(), tiles.end(), tile) != tiles.end();
}

TEST_F(FramedPaneTest, CornersAndSidesStandAtTheFramesEdges)
{
    // The left corners at x 0, the right ones flush with the right edge, the sides at every 16
    // pixels from 16 to 128: pictures of kind 0 on the plain display, kind 1 on the 3-D display in
    // a battle.
    Battle battle;
    for (const bool on3D : {false, true}) {
        app().SetDrawing3D(on3D);
        // This has to be set before the box is created, since on the 3-D display a box made
        // without a battle gets no frame.
        gBattle = on3D ? &battle : nullptr;
        const uint32_t kind = on3D ? 1 : 0;
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(testing::Message() << (on3D ? "3-D" : "plain") << (wide ? " wide" : " narrow"));
            Pane* box = CreateFramedPane(app().RootPane(), wide);
            // The left edge of a 16-pixel tile flush with the right side: 608 in the wide box, 384
            // in the narrow one.
            const int32_t right = (wide ? 624 : 400) - 16;
            const std::vector<Tile> tiles = TilesOf(*box);
            EXPECT_TRUE(Has(tiles, {2607, 0, 0, kind}));
            EXPECT_TRUE(Has(tiles, {2606, 0, 144, kind}));
            EXPECT_TRUE(Has(tiles, {2604, right, 0, kind}));
            EXPECT_TRUE(Has(tiles, {2605, right, 144, kind}));
            // Eight tiles a side, at 128 down to 16, fill the height between the corners at 0 and
            // 144.
            for (int32_t y = 128; y >= 16; y -= 16) {
                EXPECT_TRUE(Has(tiles, {2603, 0, y, kind})) << y;
                EXPECT_TRUE(Has(tiles, {2601, right, y, kind})) << y;
            }
        }
    }
    // The last pass leaves 3-D drawing on and gBattle pointing at the local battle, so both are
    // put back.
    app().SetDrawing3D(false);
    gBattle = nullptr;
}

// The wide box has (624 - 32) / 16 = 37 tiles in each row, so 4 + 16 + 74 = 94 children, and its
// left edge is at 88. The narrow one starts at 200.
TEST_F(FramedPaneTest, NarrowAndWideBoxesAreCentredAndFramed)
{
    Pane* root = app().RootPane();
    for (const bool wide : {false, true}) {
        Pane* box = CreateFramedPane(root, wide);
        const Rect& r = box->GetBounds();
        EXPECT_EQ(r.Width(), wide ? 624 : 400);
        EXPECT_EQ(r.Height(), 160);
        EXPECT_EQ(r.left, (800 - r.Width()) / 2);
        EXPECT_EQ(r.top, (600 - 160) / 2);
        // Four corners, two columns of eight edge tiles, two rows of edge tiles between the
        // corners.
        EXPECT_EQ(box->ChildCount(), 4 + 16 + 2 * ((r.Width() - 32) / 16));
        EXPECT_EQ(box->Colour(), app().MakePixel(25, 25, 25));
    }
}

// The first half relies on gBattle being null on entry. The box is still returned then, only
// without children.
TEST_F(FramedPaneTest, NoFrameOnTheThreeDDisplayOutsideABattle)
{
    app().SetDrawing3D(true);
    Pane* box = CreateFramedPane(app().RootPane(), false);
    EXPECT_EQ(box->ChildCount(), 0);
    Battle battle;
    gBattle = &battle;
    Pane* framed = CreateFramedPane(app().RootPane(), false);
    // The full narrow frame: 20 corner and side tiles plus two rows of 23, 66 in all.
    EXPECT_EQ(framed->ChildCount(), 20 + 2 * 23);
    app().SetDrawing3D(false);
}

TEST_F(FramedPaneTest, DrawnToAPicture)
{
    Pane& root = *app().RootPane();
    // Two backdrops of different colours split the 800 by 600 screen, giving each box its own
    // parent.
    Pane* top = MakePane(&root, 0, 0, 800, 300);
    top->SetColour(app().MakePixel(60, 70, 60));
    Pane* bottom = MakePane(&root, 0, 300, 800, 300);
    bottom->SetColour(app().MakePixel(70, 60, 50));
    Pane* narrow = CreateFramedPane(top, false);
    auto* text = new TextPane;
    text->PlaceWithText(narrow, 40, 60, 320, "Reinforcements have arrived.");
    text->fillBackground = 0;
    CreateFramedPane(bottom, true);
    root.Invalidate();
    app().DrawFrame();
    EXPECT_TRUE(SaveFrame("framed-panes.png"));
}
} // namespace

#include "battle/FramedPane.h"

#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "framework/TextPane.h"
#include "support/AppFixture.h"

namespace {

class FramedPaneTest : public PictureAppFixture {
  protected:
    void TearDown() override
    {
        PictureAppFixture::TearDown();
        gBattle = nullptr;
    }
};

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

TEST_F(FramedPaneTest, NoFrameOnTheThreeDDisplayOutsideABattle)
{
    app().SetDrawing3D(true);
    Pane* box = CreateFramedPane(app().RootPane(), false);
    EXPECT_EQ(box->ChildCount(), 0);
    Battle battle;
    gBattle = &battle;
    Pane* framed = CreateFramedPane(app().RootPane(), false);
    EXPECT_EQ(framed->ChildCount(), 20 + 2 * 23);
    app().SetDrawing3D(false);
}

TEST_F(FramedPaneTest, DrawnToAPicture)
{
    Pane& root = *app().RootPane();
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

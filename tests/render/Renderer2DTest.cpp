/*
 * Draws rectangles, outlines and lines through the renderer and checks which pixels of the 800 by
 * 600 frame changed. A test clears the frame to a known paper colour, draws, then reads the
 * flushed frame back and takes the bounding box of everything that is no longer paper. Besides the
 * pixels, the tests pin down side effects on the caller's rectangle, the current colour, the
 * scratch vertices and the depth comparison.
 */
#include <gtest/gtest.h>

#include "support/RendererFixture.h"

namespace {

// Red 1, green 2, blue 1 in 5-6-5 bits: a near-black that differs both from the red drawn and from
// plain zero.
constexpr uint16_t kPaper = 0x0841;

// The bounding box of the pixels that differ from the paper; left > right when there are none.
Rect Ink(const platform::Surface565& f)
{
    // Starts inside out, so the first inked pixel sets all four sides. With no ink, right stays at
    // -1, which is what the tests for empty drawings look at. The box includes its last pixel: a
    // fill to 30 gives right = 29.
    Rect r{1 << 30, 1 << 30, -1, -1};
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.Row(y)[x] != kPaper) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x);
                r.bottom = std::max(r.bottom, y);
            }
    return r;
}

} // namespace

class Renderer2DTest : public RendererFixture {
  protected:
    const uint16_t red = platform::PackRgb565(255, 0, 0);
    const platform::Surface565& Frame()
    {
        // Finishes pending drawing first, so that the pixels read are those of the calls made so
        // far.
        device().Flush();
        return app().Frame();
    }
};

TEST_F(Renderer2DTest, ClampToViewport)
{
    // Position, then size: the viewport spans 100 to 300 across and 100 to 200 down. A rectangle
    // ending at 50 is refused, while one starting at 400 is accepted and flattened onto 300.
    renderer().SetViewport(100, 100, 200, 100);
    ColorVertex v[4];
    Rect left{10, 120, 50, 150};
    EXPECT_FALSE(renderer().ClampToViewport(left, red, v));
    Rect right{400, 120, 450, 150};
    ASSERT_TRUE(renderer().ClampToViewport(right, red, v));
    EXPECT_EQ(right.left, 300);
    EXPECT_EQ(right.right, 300) << "clamped to a quad of no width at the right edge";
    Rect inside{150, 90, 250, 500};
    ASSERT_TRUE(renderer().ClampToViewport(inside, red, v));
    EXPECT_EQ(inside, (Rect{150, 100, 250, 200}));
    EXPECT_EQ(v[0].color, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(v[2].x, 250.0f);
    EXPECT_FLOAT_EQ(v[2].y, 200.0f);
    EXPECT_FLOAT_EQ(v[1].rhw, 900000.0f);
}

TEST_F(Renderer2DTest, FilledRectangleCoversWhateverLiesInFront)
{
    ClearFrame(kPaper);
    // With nothing farther than depth 0 in the buffer, a rectangle held to the usual LessEqual
    // test at any greater depth would vanish. The last check makes sure that comparison is in
    // force again afterwards.
    device().ClearDepth({0, 0, 800, 600}, 0.0f); // everything already "nearest"
    renderer().DrawRect2D(Rect{10, 20, 30, 40}, red);
    EXPECT_EQ(Ink(Frame()), (Rect{10, 20, 29, 39}));
    EXPECT_EQ(Frame().Row(25)[15], red);
    EXPECT_EQ(device().State().depthCompare, platform::DepthCompare::LessEqual);
}

// (10, 10, 20, 20) is framed from pixel 10 to pixel 19 both ways, all four corners included, and
// the caller's rectangle is left as (10, 10, 19, 19).
TEST_F(Renderer2DTest, OutlineFramesEveryPixelFromTenToNineteen)
{
    ClearFrame(kPaper);
    Rect r{10, 10, 20, 20};
    renderer().DrawRectOutline2D(r, red);
    EXPECT_EQ(r, (Rect{10, 10, 19, 19}));
    const platform::Surface565& f = Frame();
    EXPECT_EQ(Ink(f), (Rect{10, 10, 19, 19}));
    for (int k = 10; k <= 19; ++k) {
        EXPECT_EQ(f.Row(k)[10], red) << "left column, row " << k;
        EXPECT_EQ(f.Row(k)[19], red) << "right column, row " << k;
        EXPECT_EQ(f.Row(10)[k], red) << "top row, column " << k;
        EXPECT_EQ(f.Row(19)[k], red) << "bottom row, column " << k;
    }
    for (int y = 11; y < 19; ++y)
        for (int x = 11; x < 19; ++x)
            EXPECT_EQ(f.Row(y)[x], kPaper) << x << "," << y;
    EXPECT_EQ(renderer().CurrentColor(), 0xFFFFFFFFu);
}

// A frame one pixel wide or one pixel high is a whole line; one clamped at the screen's right edge
// still has its corners.
TEST_F(Renderer2DTest, ThinAndClampedOutlinesKeepTheirCorners)
{
    ClearFrame(kPaper);
    Rect column{30, 10, 31, 20};
    renderer().DrawRectOutline2D(column, red);
    EXPECT_EQ(Ink(Frame()), (Rect{30, 10, 30, 19}));
    for (int y = 10; y <= 19; ++y)
        EXPECT_EQ(Frame().Row(y)[30], red) << y;
    ClearFrame(kPaper);
    // Reaches 100 pixels past the screen. The right side comes back as 800, not 799, yet the last
    // column drawn is 799; the bottom is drawn in by one, from 150 to 149.
    Rect wide{700, 100, 900, 150};
    renderer().DrawRectOutline2D(wide, red);
    EXPECT_EQ(wide, (Rect{700, 100, 800, 149}));
    EXPECT_EQ(Frame().Row(149)[700], red);
    EXPECT_EQ(Frame().Row(149)[799], red);
    EXPECT_EQ(Frame().Row(100)[799], red);
}

TEST_F(Renderer2DTest, HorizontalLineOfWidthTwo)
{
    ClearFrame(kPaper);
    renderer().SetColor(0, 1, 0);
    const uint32_t kept = renderer().CurrentColor();
    // Width 2 about y = 5 covers rows 4 and 5, and the end column 20 is left out.
    renderer().DrawLine2D(10, 5, 20, 5, red, 2);
    EXPECT_EQ(Ink(Frame()), (Rect{10, 4, 19, 5}));
    EXPECT_EQ(renderer().CurrentColor(), kept);
    EXPECT_EQ(renderer().colorVertices[0].color, 0xFFFFFFFFu) << "the scratch vertices are left white";
}

TEST_F(Renderer2DTest, DegenerateLinesDrawNothing)
{
    ClearFrame(kPaper);
    renderer().DrawLine2D(10, 5, 10, 5, red, 3);
    renderer().DrawLine2D(10, 5, 50, 5, red, 0);
    EXPECT_LT(Ink(Frame()).right, 0);
}

TEST_F(Renderer2DTest, NothingWhilePicking)
{
    ClearFrame(kPaper);
    renderer().pickMode = 1;
    Rect r{10, 10, 20, 20};
    renderer().DrawRect2D(r, red);
    renderer().DrawRectOutline2D(r, red);
    renderer().DrawLine2D(10, 5, 20, 5, red, 2);
    renderer().pickMode = 0;
    // Outside pick mode the outline would have changed this to (10, 10, 19, 19), so the early exit
    // must come before the rectangle is adjusted.
    EXPECT_EQ(r, (Rect{10, 10, 20, 20}));
    EXPECT_LT(Ink(Frame()).right, 0);
}

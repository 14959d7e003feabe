#include <gtest/gtest.h>

#include "support/RendererFixture.h"

namespace {

constexpr uint16_t kPaper = 0x0841;

// The bounding box of the pixels that differ from the paper; left > right when there are none.
Rect Ink(const platform::Surface565& f)
{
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
        device().Flush();
        return app().Frame();
    }
};

TEST_F(Renderer2DTest, ClampToViewport)
{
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
    device().ClearDepth({0, 0, 800, 600}, 0.0f); // everything already "nearest"
    renderer().DrawRect2D(Rect{10, 20, 30, 40}, red);
    EXPECT_EQ(Ink(Frame()), (Rect{10, 20, 29, 39}));
    EXPECT_EQ(Frame().Row(25)[15], red);
    EXPECT_EQ(device().State().depthCompare, platform::DepthCompare::LessEqual);
}

TEST_F(Renderer2DTest, OutlineOfTenPixels)
{
    ClearFrame(kPaper);
    Rect r{10, 10, 20, 20};
    renderer().DrawRectOutline2D(r, red);
    EXPECT_EQ(r, (Rect{10, 10, 19, 19}));
    const platform::Surface565& f = Frame();
    const Rect ink = Ink(f);
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 10);
    EXPECT_LE(ink.right, 19);
    EXPECT_LE(ink.bottom, 19);
    for (int i = 11; i < 19; ++i) {
        EXPECT_EQ(f.Row(10)[i], red) << i;
        EXPECT_EQ(f.Row(i)[10], red) << i;
        EXPECT_EQ(f.Row(15)[i == 11 ? 15 : 15], kPaper);
    }
    EXPECT_EQ(renderer().CurrentColor(), 0xFFFFFFFFu);
}

TEST_F(Renderer2DTest, HorizontalLineOfWidthTwo)
{
    ClearFrame(kPaper);
    renderer().SetColor(0, 1, 0);
    const uint32_t kept = renderer().CurrentColor();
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
    EXPECT_EQ(r, (Rect{10, 10, 20, 20}));
    EXPECT_LT(Ink(Frame()).right, 0);
}

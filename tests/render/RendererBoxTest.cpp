#include <gtest/gtest.h>

#include <cmath>

#include "render/BoundingBox.h"
#include "render/Renderer.h"

namespace {

// The eye at the origin looking down -z through a square 90-degree view, near 1 and far 100: the
// side planes are |x| = depth and |y| = depth.
class RendererBoxTest : public ::testing::Test {
  protected:
    Renderer r;
    Renderer* saved = nullptr;
    void SetUp() override
    {
        saved = gRenderer;
        gRenderer = &r;
        r.SetProjection(0, 0, 600, 600, 90, 1, 100);
        r.xProjection = r.yProjection = 1.0f; // exactly, so that planes fall on round numbers
    }
    void TearDown() override { gRenderer = saved; }
};

} // namespace

TEST_F(RendererBoxTest, ClassesOfBoxes)
{
    struct Case {
        const char* what;
        float cx, cy, cz, hx, hy, hz;
        int32_t expected;
    } cases[] = {
        {"wholly inside", 0, 0, -10, 1, 1, 1, 1},
        {"behind the eye", 0, 0, 10, 1, 1, 1, -1},
        {"beyond the far plane", 0, 0, -200, 1, 1, 1, -1},
        {"across the far plane", 0, 0, -100, 1, 1, 5, 0},
        {"left of the view", -30, 0, -10, 2, 2, 2, -1},
        {"across the right plane", 10, 0, -10, 1, 1, 1, 0},
        {"above the view, touching its top from outside", 0, 12, -10, 1, 1, 1, -1},
        // Its farthest corners exactly at the near distance, every other one nearer: all fail the
        // strict near test.
        {"ending on the near plane", 0, 0, -0.75f, 0.1f, 0.1f, 0.25f, -1},
        {"containing the eye", 0, 0, 0, 1, 1, 1, -1},
        {"containing the eye, reaching into the view", 0, 0, -5, 2, 2, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.ClassifyBox(c.cx, c.cy, c.cz, c.hx, c.hy, c.hz), c.expected) << c.what;
}

TEST_F(RendererBoxTest, ABoxAroundTheEyeIsNeverWhollyInside)
{
    for (float reach : {0.5f, 2.0f, 50.0f, 500.0f})
        for (float offset : {-0.5f, 0.0f, 0.4f})
            EXPECT_NE(r.ClassifyBox(offset, -offset, offset, reach, reach, reach), 1)
                << reach << " " << offset;
}

TEST_F(RendererBoxTest, WithDepthWritesOffOnlyTheOtherFiveTestsDecide)
{
    r.depthWriteDisabled = true;
    EXPECT_EQ(r.ClassifyBox(0, 0, -200, 1, 1, 1), 1);
    EXPECT_EQ(r.ClassifyBox(0, 0, -100, 1, 1, 5), 1);
    EXPECT_EQ(r.ClassifyBox(-300, 0, -200, 1, 1, 1), -1) << "still left of the view";
    EXPECT_EQ(r.ClassifyBox(0, 0, 10, 1, 1, 1), -1) << "still behind";
}

TEST_F(RendererBoxTest, DiagonallyOutsideAcrossAnEdgeIsPartly)
{
    // Turned 45 degrees about the view axis, the box's section is a diamond beyond the top-right
    // corner of the view: each side plane is passed by some corner, none by all the tests.
    r.LoadIdentity();
    r.Translate(0, 0, -10);
    r.RotateZ(45);
    const float h = 3.0f / std::sqrt(2.0f);
    EXPECT_EQ(r.ClassifyBox(12.0f * std::sqrt(2.0f), 0, 0, h, h, 0.1f), 0);
    // The same box moved well out along the diagonal is outside the right plane altogether.
    EXPECT_EQ(r.ClassifyBox(40.0f * std::sqrt(2.0f), 0, 0, h, h, 0.1f), -1);
}

TEST_F(RendererBoxTest, BoundingBoxSetAddsItsMargin)
{
    BoundingBox box;
    box.Set(10, 20, 5, 4, 6, 2);
    EXPECT_EQ(box.centreX, 10.0f);
    EXPECT_EQ(box.centreY, 20.0f);
    EXPECT_EQ(box.centreZ, 6.0f);
    EXPECT_NEAR(box.halfX, 2.105f, 1e-3f);
    EXPECT_NEAR(box.halfY, 3.158f, 1e-3f);
    EXPECT_NEAR(box.halfZ, 1.053f, 1e-3f);
    EXPECT_EQ(box.halfX, static_cast<float>(4.0 * (1.0 / 1.9)));
    box.Set(1, 2, 3, 1, 1, 0);
    EXPECT_EQ(box.centreZ, 3.0f) << "a flat box lies on its ground";
    EXPECT_EQ(box.halfZ, 0.0f);
}

TEST_F(RendererBoxTest, VisibilityAndThePartlyOutsideFlag)
{
    struct Case {
        const char* what;
        float x, y, ground, sizeX, sizeY, height;
        bool visible, partly;
    } cases[] = {
        {"straddling the near plane", 0, 0, -3, 2, 2, 4, true, true},
        {"wholly behind the eye", 0, 0, 5, 2, 2, 2, false, true},
        {"wholly inside", 0, 0, -12, 2, 2, 2, true, false},
    };
    for (const Case& c : cases) {
        BoundingBox box;
        box.Set(c.x, c.y, c.ground, c.sizeX, c.sizeY, c.height);
        bool partly = !c.partly;
        EXPECT_EQ(box.IsVisible(&partly), c.visible) << c.what;
        EXPECT_EQ(partly, c.partly) << c.what;
        EXPECT_EQ(box.IsVisible(), c.visible) << c.what << ": the same without the flag";
    }
}

TEST_F(RendererBoxTest, NothingIsVisibleWithoutARenderer)
{
    gRenderer = nullptr;
    BoundingBox box;
    box.Set(0, 0, -12, 2, 2, 2);
    bool partly = false;
    EXPECT_FALSE(box.IsVisible(&partly));
    EXPECT_TRUE(partly);
}

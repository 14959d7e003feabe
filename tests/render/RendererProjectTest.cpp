#include <gtest/gtest.h>

#include "render/Renderer.h"

namespace {

// The eye at the origin looking down -z: a point (x, y, -d) is d in front. Unit projection scales
// put the viewport's edges at |x| = d and |y| = d.
class RendererProjectTest : public ::testing::Test {
  protected:
    Renderer r;
    void SetUp() override
    {
        r.SetViewport(0, 0, 640, 480);
        r.xProjection = r.yProjection = 1.0f;
        r.LoadIdentity();
    }
};

} // namespace

TEST_F(RendererProjectTest, PointsOnAndAroundTheScreen)
{
    struct Case {
        float x, y, z;
        bool clamp;
        float screenX, screenY;
        bool onScreen;
    } cases[] = {
        {0, 0, -10, false, 320, 240, true},      // straight ahead: the centre
        {10, 0, -10, false, 640, 240, true},     // exactly on the right edge
        {10.5f, 0, -10, false, 656, 240, false}, // a hair beyond
        {10.5f, 0, -10, true, 640, 240, false},  // ... pulled onto the edge
        {-10.5f, 0, -10, true, 0, 240, false},   // left
        {0, 10, -10, false, 320, 0, true},       // top edge
        {0, -10.5f, -10, true, 320, 480, false}, // below
        {5, 0, 10, false, 160, 240, false},      // behind: mirrored through the centre
        {-50, 20, 10, true, 640, 480, false},    // behind and far out: still clamped
        {3, 4, 0, false, 0, 0, false},           // in the camera plane
    };
    for (const Case& c : cases) {
        float x = c.x, y = c.y;
        EXPECT_EQ(r.ProjectPoint(&x, &y, c.z, c.clamp), c.onScreen) << c.x << " " << c.y << " " << c.z;
        EXPECT_FLOAT_EQ(x, c.screenX) << c.x << " " << c.y << " " << c.z;
        EXPECT_FLOAT_EQ(y, c.screenY) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(RendererProjectTest, TheCameraPlaneOutsideAnOffsetViewportIsClamped)
{
    r.SetViewport(100, 100, 200, 200);
    float x = 3, y = 4;
    EXPECT_FALSE(r.ProjectPoint(&x, &y, 0, true));
    EXPECT_FLOAT_EQ(x, 100);
    EXPECT_FLOAT_EQ(y, 100);
}

TEST_F(RendererProjectTest, FollowsTheCurrentMatrix)
{
    r.SetProjection(0, 0, 640, 480, 90, 1, 100);
    r.LookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
    float x = 0, y = 0;
    EXPECT_TRUE(r.ProjectPoint(&x, &y, 0, false));
    EXPECT_NEAR(x, 320, 1e-3f);
    EXPECT_NEAR(y, 240, 1e-3f);
}

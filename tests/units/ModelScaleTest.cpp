/*
 * Checks that ApplyModelScale multiplies the caller's size by 28.867, here 0.5 to 14.4335, and
 * with a renderer puts that result on the current matrix's diagonal too.
 */
#include <gtest/gtest.h>

#include "render/Renderer.h"
#include "units/TestUnit.h"

TEST(ModelScaleTest, TheBaseScalesTheSizeAndThePlacedFrameAlike)
{
    Renderer renderer;
    renderer.LoadIdentity();
    gRenderer = &renderer;
    TestUnit unit;
    float size = 0.5f;
    unit.ApplyModelScale(&size, 120.0f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(size, 0.5f * 28.867f);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_FLOAT_EQ(renderer.Current().m[axis][axis], size) << axis;
    // The renderer is a local, so the global must not outlive it.
    gRenderer = nullptr;

    // Without a renderer only the size changes.
    float alone = 1.0f;
    unit.ApplyModelScale(&alone, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(alone, 28.867f);
}

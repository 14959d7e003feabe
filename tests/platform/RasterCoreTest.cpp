#include <gtest/gtest.h>

#include "platform/RasterCore.h"

using namespace platform;
using namespace platform::raster;

namespace {

// The row-stepping walker gives the same covered columns as the direct per-row computation.
TEST(RasterCoreTest, SpanWalkerMatchesTheDirectSpanOfEveryRow)
{
    uint32_t seed = 7;
    auto rnd = [&seed](float range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) * (1.0f / 16777216.0f) * range;
    };
    RenderState state;
    int rowsChecked = 0;
    for (int i = 0; i < 3000; ++i) {
        QueuedTriangle tri{};
        // Small, large, and reaching the guard band, where the quotients of the edge bounds are largest.
        const float size = i % 3 == 0 ? 300.0f : i % 3 == 1 ? 12.0f : 16000.0f;
        for (auto& v : tri.v)
            v = {rnd(size) - size / 4, rnd(size) - size / 4, 0.5f, 1.0f, 0, 0, 0xFFFFFFFF};
        if (i % 7 == 0)
            tri.v[1].y = tri.v[0].y; // a horizontal edge
        if (i % 11 == 0)
            tri.v[2].y = tri.v[0].y + 1.0f / 16; // an edge a sixteenth of a pixel from horizontal
        TriangleSetup setup;
        if (!SetUpTriangle(tri, state, 200, 150, setup))
            continue;
        SpanWalker walker(setup, setup.top);
        for (int row = setup.top; row <= setup.bottom; ++row) {
            int l1, r1, l2, r2;
            CoveredSpan(setup, row, l1, r1);
            walker.Next(l2, r2);
            if (l1 > r1) {
                EXPECT_GT(l2, r2) << i << " row " << row;
            } else {
                EXPECT_EQ(l1, l2) << i << " row " << row;
                EXPECT_EQ(r1, r2) << i << " row " << row;
            }
            ++rowsChecked;
        }
    }
    EXPECT_GT(rowsChecked, 10000);
}

} // namespace

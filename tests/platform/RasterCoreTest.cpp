#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/RasterCore.h"
#include "support/TestRandom.h"

using namespace platform;
using namespace platform::raster;

namespace {

// The row-stepping walker gives the same covered columns as the direct per-row computation, for
// sloping, level and upright edges.
TEST(RasterCoreTest, SpanWalkerMatchesTheDirectSpanOfEveryRow)
{
    TestRandom rnd{7};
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
        if (i % 5 == 0)
            tri.v[2].x = tri.v[i % 2].x; // an upright edge, bounding the rows on either side
        if (i % 13 == 0)
            tri.v[1].x = std::floor(tri.v[0].x) + 0.5f; // an upright edge through pixel centres
        if (i % 13 == 0)
            tri.v[0].x = tri.v[1].x;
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

// Every pixel loop covers exactly the pixels of CoveredSpan, row by row: narrow triangles (whose rows
// may come from edge masks), wider ones, ones reaching past the target's edges and ones with a
// horizontal edge, on every instruction set this machine has.
TEST(RasterCoreTest, EveryInstructionSetCoversTheDirectSpanOfEveryRow)
{
    constexpr int kWidth = 64, kHeight = 48;
    const InstructionSet before = ActiveInstructionSet();
    RenderState state;
    state.depthTest = false;
    for (InstructionSet set : {InstructionSet::Sse2, InstructionSet::Avx2}) {
        if (!UseInstructionSet(set))
            continue;
        TestRandom rnd{11};
        int rowsChecked = 0;
        for (int i = 0; i < 2000; ++i) {
            std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0);
            const float size = i % 4 == 0 ? 40.0f : i % 4 == 1 ? 17.0f : 10.0f;
            const float x = rnd(kWidth + 16) - 8, y = rnd(kHeight + 16) - 8;
            QueuedTriangle tri{};
            for (auto& v : tri.v)
                v = {x + rnd(size), y + rnd(size), 0.5f, 1.0f, 0, 0, 0xFFFFFFFF};
            if (i % 5 == 0)
                tri.v[1].y = tri.v[0].y; // a horizontal edge
            if (i % 7 == 0)
                tri.v[2].x = tri.v[0].x; // a vertical edge
            TriangleSetup setup;
            if (!SetUpTriangle(tri, state, kWidth, kHeight, setup))
                continue;
            const ColorTarget target{pixels.data(), kWidth, kHeight, kWidth, ColorFormat::Xrgb8888};
            RasterizeRows(setup, state, target, nullptr, 0, kHeight);
            for (int row = 0; row < kHeight; ++row) {
                int left = 0, right = -1;
                if (row >= setup.top && row <= setup.bottom)
                    CoveredSpan(setup, row, left, right);
                for (int col = 0; col < kWidth; ++col)
                    ASSERT_EQ(pixels[size_t(row) * kWidth + col] != 0, col >= left && col <= right)
                        << "set " << int(set) << " triangle " << i << " row " << row << " column " << col;
                ++rowsChecked;
            }
        }
        EXPECT_GT(rowsChecked, 50000);
    }
    UseInstructionSet(before);
}

} // namespace

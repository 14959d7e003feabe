// The corners and texture coordinates of the ground's three shapes: a level block as one quad, an
// uneven 20-m cell as a fan round its centre, and a far 80-m block as one coarse fan.
#include <gtest/gtest.h>

#include <algorithm>

#include "map/ScenePassFixture.h"

namespace {

// The quarter lines of a ground texture: the pictures repeat without a seam, so the outer two lie
// on the picture's edges and one block's picture runs on into the next.
constexpr float kQuarter[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

// Cell heights that rise and fall by one stored step between neighbours.
float Uneven(int x, int y)
{
    return 10.0f + 2.5f * static_cast<float>((x * 7 + y * 3) % 3);
}

class GroundShapesTest : public ScenePassFixture {
  protected:
    // The camera of a frame, then a record of what is drawn in world coordinates.
    void Prepare(float x, float y, float yaw, int level)
    {
        map().LoadGraphics();
        Look(x, y, yaw, level);
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        StartRecording();
    }
    void ExpectCorner(const Handed& h, int c, float x, float y, float z, float u, float v)
    {
        ASSERT_LT(static_cast<size_t>(c), h.corners.size());
        EXPECT_FLOAT_EQ(h.corners[c][0], x) << "corner " << c;
        EXPECT_FLOAT_EQ(h.corners[c][1], y) << "corner " << c;
        EXPECT_FLOAT_EQ(h.corners[c][2], z) << "corner " << c;
        ASSERT_LT(static_cast<size_t>(c), h.uv.size());
        EXPECT_FLOAT_EQ(h.uv[c][0], u) << "corner " << c;
        EXPECT_FLOAT_EQ(h.uv[c][1], v) << "corner " << c;
    }
    PictureResource* TextureFor(float height)
    {
        PictureResource* texture = map().GroundTexture(map().GroundKindOfBand(map().HeightBandOf(height)));
        EXPECT_NE(texture, nullptr) << "the band's texture is loaded";
        return texture;
    }
};

TEST_F(GroundShapesTest, ALevelBlockIsOneQuadOverItsShareOfTheTexture)
{
    UseMap(20, 20, [](int, int) { return 10.0f; });
    Prepare(200.0f, 200.0f, 90.0f, 5);
    const struct {
        int level, i, j;
        float x, y, size;
        int firstU, firstV, cells;
    } rows[] = {
        {0, 5, 3, 100.0f, 60.0f, 20.0f, 1, 3, 1},
        {1, 3, 1, 120.0f, 40.0f, 40.0f, 2, 2, 2},
        {2, 1, 0, 80.0f, 0.0f, 80.0f, 0, 0, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        handed.clear();
        map().DrawFlatBlock(row.level, row.i, row.j, true);
        ASSERT_EQ(handed.size(), 1u);
        const Handed& quad = handed[0];
        EXPECT_EQ(quad.kind, Renderer::ModelPrimitive::Quad);
        const float e = map().Elevation(row.i << row.level, row.j << row.level);
        const float uLow = kQuarter[row.firstU], uHigh = kQuarter[row.firstU + row.cells];
        const float vLow = kQuarter[row.firstV], vHigh = kQuarter[row.firstV + row.cells];
        const float x1 = row.x + row.size, y1 = row.y + row.size;
        ExpectCorner(quad, 0, row.x, row.y, e, uLow, vLow);
        ExpectCorner(quad, 1, row.x, y1, e, uLow, vHigh);
        ExpectCorner(quad, 2, x1, y1, e, uHigh, vHigh);
        ExpectCorner(quad, 3, x1, row.y, e, uHigh, vLow);
        EXPECT_EQ(quad.texture, TextureFor(e));
    }
    StopRecording();
}

TEST_F(GroundShapesTest, AnUnevenCellIsAFanOfFourRoundItsCentre)
{
    UseMap(20, 20, Uneven);
    Prepare(100.0f, 100.0f, 90.0f, 5);
    // Cell (5, 2) takes the second column and third row of its texture.
    map().DrawGroundCell(5, 2, true);
    StopRecording();
    ASSERT_EQ(handed.size(), 1u);
    const Handed& fan = handed[0];
    EXPECT_EQ(fan.kind, Renderer::ModelPrimitive::Fan);
    ASSERT_EQ(fan.corners.size(), 6u);
    const float e = map().Elevation(5, 2);
    const float c00 = map().CornerHeight(5, 2), c01 = map().CornerHeight(5, 3);
    const float c11 = map().CornerHeight(6, 3), c10 = map().CornerHeight(6, 2);
    ExpectCorner(fan, 0, 110.0f, 50.0f, e, 1.5f / 4.0f, 2.5f / 4.0f);
    ExpectCorner(fan, 1, 100.0f, 40.0f, c00, kQuarter[1], kQuarter[2]);
    ExpectCorner(fan, 2, 100.0f, 60.0f, c01, kQuarter[1], kQuarter[3]);
    ExpectCorner(fan, 3, 120.0f, 60.0f, c11, kQuarter[2], kQuarter[3]);
    ExpectCorner(fan, 4, 120.0f, 40.0f, c10, kQuarter[2], kQuarter[2]);
    ExpectCorner(fan, 5, 100.0f, 40.0f, c00, kQuarter[1], kQuarter[2]);
    EXPECT_EQ(fan.texture, TextureFor(e));
}

TEST_F(GroundShapesTest, AFarBlockIsOneFanWhoseCornersStopAtTheMapsLastLine)
{
    // Block (19, 19) of an 80-cell map ends on the last corner line; block (16, 16) of a 66- or
    // 65-cell map reaches past it, so its corner heights stop at the last line while it still
    // spans 80 m (on 65 cells its centre corner, line 66, too).
    const struct {
        int cells, block;
    } rows[] = {{80, 19}, {66, 16}, {65, 16}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cells);
        UseMap(row.cells, row.cells, Uneven);
        game().SetOption(kOptionHorizon, 3);
        Prepare(100.0f, 100.0f, 45.0f, 1);
        map().DrawGroundBlock(2, row.block, row.block, true);
        StopRecording();
        ASSERT_EQ(map().FarBlockMark(row.block, row.block), 1);
        ASSERT_EQ(handed.size(), 1u);
        const Handed& fan = handed[0];
        EXPECT_EQ(fan.kind, Renderer::ModelPrimitive::Fan);
        ASSERT_EQ(fan.corners.size(), 6u);
        const float x0 = 80.0f * static_cast<float>(row.block), x1 = x0 + 80.0f;
        const int low = 4 * row.block, high = std::min(4 * row.block + 4, row.cells);
        const int centre = std::min(low + 2, row.cells);
        const float hc = map().CornerHeight(centre, centre);
        ExpectCorner(fan, 0, x0 + 40.0f, x0 + 40.0f, hc, 0.5f, 0.5f);
        ExpectCorner(fan, 1, x1, x1, map().CornerHeight(high, high), kQuarter[4], kQuarter[4]);
        ExpectCorner(fan, 2, x1, x0, map().CornerHeight(high, low), kQuarter[4], kQuarter[0]);
        ExpectCorner(fan, 3, x0, x0, map().CornerHeight(low, low), kQuarter[0], kQuarter[0]);
        ExpectCorner(fan, 4, x0, x1, map().CornerHeight(low, high), kQuarter[0], kQuarter[4]);
        ExpectCorner(fan, 5, x1, x1, map().CornerHeight(high, high), kQuarter[4], kQuarter[4]);
        EXPECT_EQ(fan.texture, TextureFor(hc));
    }
}

} // namespace

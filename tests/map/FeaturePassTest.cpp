#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "map/SceneFixture.h"

namespace {

// A device call of the feature pass: its texture, its vertices and how far above the ground (in
// model z) it was drawn.
struct FeatureCall {
    const platform::Texture* texture = nullptr;
    std::vector<TexturedVertex> vertices;
    int triangles = 0;
    float lift = 0.0f;
};

class FeaturePassTest : public SceneFixture {
  protected:
    // The camera of a top-down frame over the cell, only that block visible; the depths of the
    // ground under the cell and of a metre above it, to read the lift of later calls by.
    void Prepare(int cx, int cy, int level = 5)
    {
        Look(20.0f * cx + 10.0f, 20.0f * cy + 10.0f, 90.0f, level);
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        map().BlockVisibility().Clear();
        map().BlockVisibility().At<uint8_t>(cx / 4, cy / 4) = 2;
        const float ground = map().Elevation(cx, cy);
        float depth[2];
        for (int k = 0; k < 2; ++k) {
            float p[3] = {20.0f * cx + 10.0f, 20.0f * cy + 10.0f, ground + static_cast<float>(k)};
            renderer().TransformPoint(p[0], p[1], p[2]);
            depth[k] = p[2];
        }
        groundDepth = depth[0];
        depthPerMetre = depth[0] - depth[1];
        drawn.clear();
        renderer().SetDeviceCallListener(
            [](const Renderer::DeviceCall& call, void* context) {
                auto* self = static_cast<FeaturePassTest*>(context);
                FeatureCall c;
                c.texture = call.textured ? call.device->State().texture : nullptr;
                if (call.textured)
                    c.vertices.assign(call.textured, call.textured + call.count);
                c.triangles =
                    call.kind == platform::PrimitiveKind::TriangleList ? call.count / 3 : call.count - 2;
                // Looking straight down, a corner's depth tells its height above the flat ground.
                float lift = 0.0f;
                for (int i = 0; i < call.count && call.textured; ++i)
                    lift += (self->groundDepth - 1.0f / call.textured[i].rhw) / self->depthPerMetre;
                c.lift = call.count > 0 ? lift / static_cast<float>(call.count) : 0.0f;
                self->drawn.push_back(std::move(c));
            },
            this);
    }
    // Sets a cell's first layer and loads the graphics that go with it.
    CellRecord& SetCell(int cx, int cy, int code, int rotation = 0, bool mirror = false, int shape = 0)
    {
        CellRecord& cell = map().Cell(cx, cy);
        cell.terrainCode = code;
        cell.baseRotation = static_cast<int8_t>(rotation);
        cell.baseMirror = mirror ? 1 : 0;
        cell.baseShape = static_cast<int16_t>(shape);
        return cell;
    }
    void ClearCells()
    {
        for (int x = 0; x < map().Width(); ++x)
            for (int y = 0; y < map().Height(); ++y) {
                CellRecord& cell = map().Cell(x, y);
                cell.terrainCode = cell.secondCode = 0;
                std::fill(std::begin(cell.cornerFlags), std::end(cell.cornerFlags), 0);
            }
    }
    float Lift() const { return 0.8f * 0.6f; }
    float Raise() const { return 0.4f * Lift() * 2.0f; }
    float groundDepth = 0.0f, depthPerMetre = 1.0f;
    std::vector<FeatureCall> drawn;
};

TEST_F(FeaturePassTest, EmptyCellsDrawNothing)
{
    ClearCells();
    map().LoadGraphics();
    Prepare(5, 5);
    map().DrawTerrainFeatures();
    EXPECT_TRUE(drawn.empty());
    // A code without a layer texture draws none either; its overlays still show.
    SetCell(5, 5, 27);
    map().Cell(5, 5).cornerFlags[3 * 2 + 0] = 1;
    map().LoadGraphics();
    Prepare(5, 5);
    map().DrawTerrainFeatures();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].texture, map().TileTexture(25)->GetTexture());
}

TEST_F(FeaturePassTest, ARaisedFeatureUsesItsUninsetRowAndTheNextCellIsBackAtTheLift)
{
    ClearCells();
    SetCell(5, 6, 14, 2, true);
    SetCell(5, 5, 20);
    map().LoadGraphics();
    Prepare(5, 5);
    map().DrawTerrainFeatures();
    ASSERT_EQ(drawn.size(), 2u);
    const PictureResource* road = map().TileTexture(map().TileTextureOf(map().Cell(5, 6), 0));
    ASSERT_NE(road, nullptr);
    // The higher cell goes first.
    EXPECT_EQ(drawn[0].texture, road->GetTexture());
    // Read back from the corners' depths, to a few hundredths of a metre.
    EXPECT_NEAR(drawn[0].lift, Lift() + Raise(), 0.05);
    EXPECT_NEAR(drawn[1].lift, Lift(), 0.05);
    for (const TexturedVertex& v : drawn[0].vertices) {
        EXPECT_TRUE(v.u == 0.0f || v.u == 1.0f) << v.u;
        // The device takes v the other way up.
        EXPECT_TRUE(v.v == 0.0f || std::fabs(v.v) == 1.0f) << v.v;
    }
    for (const TexturedVertex& v : drawn[1].vertices) {
        EXPECT_TRUE(std::fabs(v.u - 0.012f) < 1e-4f || std::fabs(v.u - 0.988f) < 1e-4f) << v.u;
    }
    // Row 14 against row 0: the corner that shows (0.012, 0.012) unturned shows (0, 1), and so on.
    const std::vector<TexturedVertex> turned = drawn[0].vertices;
    SetCell(5, 6, 20);
    Prepare(5, 5);
    map().DrawTerrainFeatures();
    ASSERT_FALSE(drawn.empty());
    const std::map<std::pair<int, int>, std::pair<float, float>> expected = {
        {{0, 0}, {0.0f, 1.0f}}, {{0, 1}, {0.0f, 0.0f}}, {{1, 1}, {1.0f, 0.0f}}, {{1, 0}, {1.0f, 1.0f}}};
    int matched = 0;
    for (const TexturedVertex& p : drawn[0].vertices) {
        // The raised corner lands a pixel or two away from the one below it.
        const TexturedVertex* near = nullptr;
        for (const TexturedVertex& t : turned)
            if (std::hypot(t.x - p.x, t.y - p.y) < 4.0f)
                near = &t;
        if (!near)
            continue;
        const auto want = expected.find({p.u > 0.5f ? 1 : 0, std::fabs(p.v) > 0.5f ? 1 : 0});
        ASSERT_NE(want, expected.end());
        EXPECT_EQ(near->u, want->second.first);
        EXPECT_EQ(std::fabs(near->v), want->second.second);
        ++matched;
    }
    EXPECT_GE(matched, 4);
}

TEST_F(FeaturePassTest, AFarBlockDrawsCornerAndCentreCellsAsFansAndEdgeCellsAsQuads)
{
    UseMap(80, 80, [](int x, int y) { return 10.0f + 2.5f * static_cast<float>((x * 7 + y * 3) % 3); });
    ClearCells();
    for (int x = 76; x < 80; ++x)
        for (int y = 76; y < 80; ++y)
            SetCell(x, y, 25);
    map().LoadGraphics();
    game().SetOption(kOptionHorizon, 3);
    Look(800.0f, 800.0f, 45.0f, 1);
    ASSERT_TRUE(renderer().BeginFrame());
    map().SetUpSceneCamera();
    map().BlockVisibility().Clear();
    map().BlockVisibility().At<uint8_t>(19, 19) = 1;
    map().DrawGround();
    ASSERT_EQ(map().FarBlockMark(19, 19), 1);
    // Which cells come out as fans: count fan-shaped calls (a centre vertex shared by four).
    int fans = 0, quads = 0;
    std::vector<int> triangles;
    renderer().SetDeviceCallListener(
        [](const Renderer::DeviceCall& call, void* context) {
            static_cast<std::vector<int>*>(context)->push_back(
                call.kind == platform::PrimitiveKind::TriangleList ? call.count / 3 : call.count - 2);
        },
        &triangles);
    for (int x = 79; x >= 76; --x) {
        for (int y = 79; y >= 76; --y) {
            triangles.clear();
            CellRecord keep = map().Cell(x, y);
            ClearCells();
            map().Cell(x, y) = keep;
            map().DrawTerrainFeatures();
            int n = 0;
            for (int t : triangles)
                n += t;
            const bool edge = ((x - 76 == 0 || x - 76 == 3) != (y - 76 == 0 || y - 76 == 3));
            if (n == 4)
                ++fans;
            if (n == 2)
                ++quads;
            if (n > 0) {
                EXPECT_EQ(n, edge ? 2 : 4) << x << ", " << y;
            }
            for (int xx = 76; xx < 80; ++xx)
                for (int yy = 76; yy < 80; ++yy)
                    SetCell(xx, yy, 25);
        }
    }
    EXPECT_GT(fans + quads, 0);
}

TEST_F(FeaturePassTest, WoodFloorsThinOnlyWhenTreesAreShown)
{
    ClearCells();
    SetCell(5, 5, 21);
    map().LoadGraphics();
    for (int treeDisplay : {0, 1}) {
        game().SetOption(kOptionTreeDisplay, static_cast<int8_t>(treeDisplay));
        // Far enough that the cell is a few pixels: level 4 from the map's far side.
        Look(10.0f, 10.0f, 45.0f, 4);
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        ASSERT_LT(map().ViewDistanceTo(110.0f, 110.0f, 0.0f), 100.0f);
        Prepare(5, 5, 4);
        map().SetCamera(kAxisSide, -3000.0f, -3000.0f, 45.0f * 0.017453292f, 4);
        ASSERT_LT(map().ViewDistanceTo(110.0f, 110.0f, 0.0f), 0.015f);
        map().DrawTerrainFeatures();
        EXPECT_EQ(drawn.empty(), treeDisplay > 0) << treeDisplay;
        drawn.clear();
    }
}

TEST_F(FeaturePassTest, NothingIsDrawnInAPick)
{
    ClearCells();
    SetCell(5, 5, 20);
    map().LoadGraphics();
    Frame();
    pane_->BeginPick(400, 300);
    const uint32_t before = renderer().nextPrimitiveId;
    map().DrawTerrainFeatures();
    EXPECT_EQ(renderer().nextPrimitiveId, before);
    pane_->EndPick();
}

TEST_F(FeaturePassTest, TilesLieOverTheFineCellsTheirShapesMark)
{
    // Seen from straight above, a feature's opaque texels and the 2-m cells of its type agree,
    // whatever the rotation and mirror.
    UseMap(10, 10, [](int, int) { return 10.0f; });
    ClearCells();
    // Every shape's tile is loaded once, from cells of their own.
    for (int shape = 0; shape < 7; ++shape)
        SetCell(shape, 0, 20, 0, false, shape);
    map().LoadGraphics();
    for (int shape = 1; shape < 7; ++shape) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            for (bool mirror : {false, true}) {
                SetCell(5, 5, 20, rotation, mirror, shape);
                map().BuildFineGrid();
                ASSERT_NE(map().TileTexture(map().TileTextureOf(map().Cell(5, 5), 0)), nullptr);
                Look(110.0f, 110.0f, 90.0f, 5);
                ClearFrame(app().MakePixel(255, 0, 255));
                ASSERT_TRUE(renderer().BeginFrame());
                map().SetUpSceneCamera();
                map().BlockVisibility().Clear();
                map().BlockVisibility().At<uint8_t>(1, 1) = 2;
                map().DrawTerrainFeatures();
                device().Flush();
                // Each 2-m cell's centre on screen: covered exactly when its type is the code.
                int agree = 0, total = 0;
                for (int i = 1; i < 9; ++i) {
                    for (int j = 1; j < 9; ++j) {
                        float x = 100.0f + 2.0f * i + 1.0f, y = 100.0f + 2.0f * j + 1.0f;
                        if (!renderer().ProjectPoint(&x, &y, 10.5f, false))
                            continue;
                        const bool covered =
                            PixelAt(static_cast<int>(x), static_cast<int>(y)) != app().MakePixel(255, 0, 255);
                        const bool typed = (map().FineCell(50 + i, 50 + j) >> 10) == 20;
                        agree += covered == typed;
                        ++total;
                    }
                }
                EXPECT_GT(total, 40);
                EXPECT_EQ(agree, total)
                    << "shape " << shape << " rotation " << rotation << (mirror ? " mirrored" : "");
            }
        }
    }
}

} // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "map/SceneFixture.h"

namespace {

// What reached the device while the ground was drawn: triangles by texture and the near-test flag
// at the time of each call.
struct GroundCall {
    const platform::Texture* texture = nullptr;
    int triangles = 0;
    bool nearTest = true;
};

class GroundPassTest : public SceneFixture {
  protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        map().LoadGraphics();
    }
    void Listen()
    {
        renderer().SetDeviceCallListener(
            [](const Renderer::DeviceCall& call, void* context) {
                GroundCall c;
                c.texture = call.textured ? call.device->State().texture : nullptr;
                c.triangles =
                    call.kind == platform::PrimitiveKind::TriangleList ? call.count / 3 : call.count - 2;
                c.nearTest = gRenderer->nearTest;
                static_cast<GroundPassTest*>(context)->ground.push_back(c);
            },
            this);
    }
    // The camera of a frame without its drawing, then only the given blocks visible.
    void Prepare(float x, float y, float yaw, int level)
    {
        Look(x, y, yaw, level);
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        map().BlockVisibility().Clear();
        // A pass over no visible block clears every far mark.
        map().DrawGround();
        ground.clear();
        Listen();
    }
    void SetVisibility(int i, int j, uint8_t v) { map().BlockVisibility().At<uint8_t>(i, j) = v; }
    int Triangles() const
    {
        int n = 0;
        for (const GroundCall& c : ground)
            n += c.triangles;
        return n;
    }
    uint32_t PickPrimitives(const std::function<void()>& draw)
    {
        pane_->BeginPick(400, 300);
        const uint32_t before = renderer().nextPrimitiveId;
        draw();
        const uint32_t drawn = renderer().nextPrimitiveId - before;
        pane_->EndPick();
        return drawn;
    }
    std::vector<GroundCall> ground;
};

// Cell heights that rise and fall by one stored step between neighbours.
float Uneven(int x, int y)
{
    return 10.0f + 2.5f * static_cast<float>((x * 7 + y * 3) % 3);
}

TEST_F(GroundPassTest, AHiddenBlockDrawsNothingButLosesItsFarMark)
{
    UseMap(80, 80, Uneven);
    map().LoadGraphics();
    game().SetOption(kOptionHorizon, 3);
    // Looking from the middle toward the far corner block makes it a far fan.
    Prepare(800.0f, 800.0f, 45.0f, 1);
    SetVisibility(19, 19, 1);
    map().DrawGround();
    ASSERT_EQ(map().FarBlockMark(19, 19), 1);
    EXPECT_EQ(Triangles(), 4);
    map().BlockVisibility().Clear();
    ground.clear();
    map().DrawGround();
    EXPECT_EQ(map().FarBlockMark(19, 19), 0);
    EXPECT_TRUE(ground.empty());
}

TEST_F(GroundPassTest, AFlatBlockWhollyInViewIsOneQuadWithoutTheNearTest)
{
    Prepare(200.0f, 200.0f, 90.0f, 5);
    SetVisibility(2, 2, 2);
    ASSERT_NE(map().Flatness(2).At<int16_t>(2, 2), Battlefield::kNotLevel);
    map().DrawGround();
    EXPECT_EQ(Triangles(), 2);
    for (const GroundCall& c : ground) {
        EXPECT_FALSE(c.nearTest);
        EXPECT_EQ(c.texture,
                  map().GroundTexture(map().GroundKindOfBand(map().HeightBandOf(10.0f)))->GetTexture());
    }
    EXPECT_TRUE(renderer().nearTest) << "set again afterwards";
    // Partly in view it keeps the test.
    ground.clear();
    SetVisibility(2, 2, 1);
    map().DrawGround();
    ASSERT_FALSE(ground.empty());
    for (const GroundCall& c : ground)
        EXPECT_TRUE(c.nearTest);
    // A pick leaves the flag alone.
    pane_->BeginPick(400, 300);
    renderer().nearTest = false;
    map().DrawFlatBlock(2, 2, 2, false);
    EXPECT_FALSE(renderer().nearTest);
    renderer().nearTest = true;
    pane_->EndPick();
}

TEST_F(GroundPassTest, WaterCellsShowNoGroundButArePicked)
{
    UseMap(20, 20, Uneven);
    map().LoadGraphics();
    Prepare(100.0f, 100.0f, 90.0f, 5);
    const struct {
        int code, shape;
        bool drawn;
    } rows[] = {{40, 0, false}, {37, -1, false}, {23, 0, false}, {40, 1, true}, {12, 0, true}};
    for (const auto& row : rows) {
        CellRecord& cell = map().Cell(4, 4);
        cell.terrainCode = row.code;
        cell.baseShape = static_cast<int16_t>(row.shape);
        ground.clear();
        map().DrawGroundBlock(1, 2, 2, true);
        EXPECT_EQ(Triangles(), row.drawn ? 16 : 12) << row.code << " " << row.shape;
        Listen();
        const uint32_t picked = PickPrimitives([&] { map().DrawGroundBlock(1, 2, 2, true); });
        cell.terrainCode = 0;
        const uint32_t plain = PickPrimitives([&] { map().DrawGroundBlock(1, 2, 2, true); });
        EXPECT_EQ(picked, plain) << "a pick draws it like any other cell";
        Listen();
    }
}

TEST_F(GroundPassTest, AStoredElevationByteSelectsTheBandAboveIt)
{
    for (float unit : {Battlefield::kDefaultHeightUnit, 1.0f, 0.5f}) {
        map().SetHeightUnit(unit);
        for (int b = 0; b < 19; ++b)
            EXPECT_EQ(map().HeightBandOf(3.0f * static_cast<float>(b) * unit), b + 1) << b << " at " << unit;
    }
    // Bands outside the table take its ends.
    EXPECT_EQ(map().GroundKindOfBand(-4), map().GroundKindOfBand(0));
    EXPECT_EQ(map().GroundKindOfBand(40), map().GroundKindOfBand(19));
}

TEST_F(GroundPassTest, TheBandTableSpreadsTheKindsFromLowToHighGround)
{
    UseMap(20, 20, [](int x, int) { return 2.5f * static_cast<float>(x); });
    const int low = map().HeightBandOf(0.0f), high = map().HeightBandOf(2.5f * 19.0f);
    EXPECT_EQ(map().GroundKindOfBand(low), 0);
    EXPECT_EQ(map().GroundKindOfBand(high), 19);
    for (int band = 1; band < 20; ++band)
        EXPECT_GE(map().GroundKindOfBand(band), map().GroundKindOfBand(band - 1));
    int used = 0;
    for (int kind = 0; kind < 20; ++kind)
        used += map().IsTextureKindUsed(kind);
    EXPECT_GE(used, high - low);
    // A flat map uses one kind, and only that texture is loaded.
    UseMap(20, 20, [](int, int) { return 10.0f; });
    map().LoadGraphics();
    used = 0;
    for (int kind = 0; kind < 20; ++kind) {
        used += map().IsTextureKindUsed(kind);
        EXPECT_EQ(map().GroundTexture(kind) != nullptr, map().IsTextureKindUsed(kind)) << kind;
    }
    EXPECT_EQ(used, 1);
}

TEST_F(GroundPassTest, FlatnessGridsCountBlocksPastTheEdgeAsUneven)
{
    UseMap(17, 10, [](int x, int) { return x < 8 ? 10.0f : 12.5f; });
    EXPECT_NE(map().Flatness(2).At<int16_t>(0, 0), Battlefield::kNotLevel);
    EXPECT_EQ(map().Flatness(2).At<int16_t>(0, 0), 10);
    EXPECT_EQ(map().Flatness(2).At<int16_t>(1, 0), Battlefield::kNotLevel) << "meets the step at its edge";
    EXPECT_EQ(map().Flatness(2).At<int16_t>(0, 2), Battlefield::kNotLevel) << "reaches past the map";
    EXPECT_EQ(map().Flatness(1).At<int16_t>(0, 4), 10) << "the map's last two rows";
    EXPECT_EQ(map().Flatness(1).At<int16_t>(8, 0), Battlefield::kNotLevel) << "reaches past the map";
    EXPECT_EQ(map().Flatness(0).At<int16_t>(12, 4), 13) << "whole metres, halves away from zero";
    EXPECT_EQ(map().Flatness(0).At<int16_t>(7, 4), Battlefield::kNotLevel);
}

TEST_F(GroundPassTest, AMapNotAMultipleOfFourSkipsTheChildrenOutside)
{
    // Cells alternately high and low: none of them is level.
    UseMap(18, 18, [](int x, int y) { return 10.0f + 2.5f * static_cast<float>((x + y) % 2); });
    map().LoadGraphics();
    Prepare(340.0f, 340.0f, 90.0f, 6);
    map().DrawGroundBlock(2, 4, 4, true);
    EXPECT_EQ(Triangles(), 16) << "four cells of the 2 x 2 inside the map";
    // As a far fan its corner indices stop at the map's last corner line.
    UseMap(66, 66, Uneven);
    map().LoadGraphics();
    game().SetOption(kOptionHorizon, 3);
    Prepare(100.0f, 100.0f, 45.0f, 1);
    map().DrawGroundBlock(2, 16, 16, true);
    EXPECT_EQ(map().FarBlockMark(16, 16), 1);
    EXPECT_LE(Triangles(), 4);
}

TEST_F(GroundPassTest, AFarBlockIsOneFanOnEverySideOfTheCamera)
{
    UseMap(80, 80, Uneven);
    map().LoadGraphics();
    game().SetOption(kOptionHorizon, 3);
    const struct {
        int i, j;
        float yaw;
    } rows[] = {{19, 19, 45}, {0, 19, 135}, {0, 0, 225}, {19, 0, 315}};
    for (const auto& row : rows) {
        Prepare(800.0f, 800.0f, row.yaw, 1);
        map().DrawGroundBlock(2, row.i, row.j, true);
        EXPECT_EQ(map().FarBlockMark(row.i, row.j), 1) << row.i << ", " << row.j;
        // One fan of four triangles, some of which the view's edges may cut away.
        EXPECT_GT(Triangles(), 0) << row.i << ", " << row.j;
        EXPECT_LE(Triangles(), 4) << row.i << ", " << row.j;
    }
    // Unlimited horizon, a top-down level or a near block keep the cells.
    const struct {
        int horizon, level, i;
    } near[] = {{0, 1, 19}, {3, 5, 19}, {3, 1, 14}};
    for (const auto& row : near) {
        game().SetOption(kOptionHorizon, static_cast<int8_t>(row.horizon));
        Prepare(800.0f, 800.0f, 45.0f, row.level);
        map().DrawGroundBlock(2, row.i, row.i, true);
        EXPECT_EQ(map().FarBlockMark(row.i, row.i), 0);
    }
}

TEST_F(GroundPassTest, APickOnGentlyUnevenGroundLandsOnTheGround)
{
    UseMap(20, 20, [](int x, int y) { return 10.0f + 2.5f * static_cast<float>((x / 3 + y / 4) % 2); });
    map().LoadGraphics();
    for (const auto& at : {std::pair{400, 300}, std::pair{200, 400}, std::pair{600, 350}}) {
        Look(200.0f, 120.0f, 90.0f, 2);
        Frame();
        pane_->BeginPick(at.first, at.second);
        map().DrawScene();
        pane_->ResolvePick();
        map().DrawScene();
        float x = 0, y = 0, z = 0;
        const bool hit = renderer().GetPickPoint(x, y, z);
        pane_->EndPick();
        ASSERT_TRUE(hit);
        EXPECT_NEAR(z, map().GroundHeight(x, y), 0.2) << x << ", " << y;
    }
}

} // namespace

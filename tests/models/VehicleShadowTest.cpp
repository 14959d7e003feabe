// The shadow under a vehicle: one lifted quad on flat ground, a fan on a slope, shortened by tilt,
// kept inside the map, and none where there is no footprint or no light.
#include <cmath>

#include "VehicleFixture.h"
#include "map/MapFixture.h"

namespace {

class VehicleShadow : public VehicleDrawFixture {
  protected:
    // The footprint of model 102.
    void Footprint()
    {
        const float f[4] = {-0.055f, -0.112f, 0.056f, 0.083f};
        std::copy(f, f + 4, gModelFootprint);
    }
    void UseMap(CellSource source) { battle_->SetBattlefield(BuildMap(20, 20, source).release()); }
    void Shadow(VehicleUnit& v, float scale = 30.0f)
    {
        recorded.clear();
        v.DrawShadow(scale, true);
    }
    float Level() { return static_cast<float>(Map().ViewLevel(kAxisSide) + 2); }
};

TEST_F(VehicleShadow, FlatGroundOneQuadSlopeAFan)
{
    VehicleUnit* v = AddVehicle(kPanzerIV, kGermanForce, 200.0f, 200.0f, 90.0f);
    Footprint();
    Shadow(*v);
    ASSERT_EQ(recorded.size(), 1u);
    const ModelCallRecord& quad = recorded[0];
    EXPECT_EQ(quad.kind, Renderer::ModelPrimitive::Quad);
    EXPECT_EQ(quad.colour >> 24, 56u) << "alpha 0.22";
    EXPECT_EQ(quad.colour & 0xFFFFFFu, 0u);
    const float ground = static_cast<float>(Map().GroundHeight(200.0f, 200.0f));
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(quad.positions[3 * k + 2], ground + Level() * 0.02f, 1e-4f) << "type 0: no lift by scale";
    // Heading 90: x across, y along; corner 1 is (a, b).
    EXPECT_NEAR(quad.positions[0], 200.0f - 0.055f * 30.0f, 1e-3f);
    EXPECT_NEAR(quad.positions[1], 200.0f - 0.112f * 30.0f, 1e-3f);
    EXPECT_NEAR(quad.positions[7], 200.0f + 0.083f * 30.0f, 1e-3f);
    EXPECT_EQ(renderer().currentColor >> 24, 255u);

    // 60 degrees of pitch halve the length.
    v->pitch = 60.0f;
    Shadow(*v);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_NEAR(recorded[0].positions[7] - recorded[0].positions[1], 0.5f * 0.195f * 30.0f, 1e-3f);
    v->pitch = 0.0f;

    // Ground of a type above 3 lifts the corners by a quarter of the drawing scale at the vehicle.
    CellSource woods;
    woods.code = [](int, int) { return 17; };
    UseMap(woods);
    ASSERT_GT(Map().TerrainAt(200.0f, 200.0f), 3);
    Shadow(*v);
    ASSERT_EQ(recorded.size(), 1u);
    const float lift1 = 0.25f * Map().CameraScaleAt(200.0f, 200.0f);
    EXPECT_NEAR(recorded[0].positions[2],
                static_cast<float>(Map().GroundHeight(recorded[0].positions[0], recorded[0].positions[1])) +
                    lift1 + Level() * 0.02f,
                1e-3f);

    // A slope: a fan of eight about a centre raised 3.5 times the lift above the vehicle.
    CellSource slope;
    slope.elevation = [](int x, int) { return 2.0f * static_cast<float>(x); };
    UseMap(slope);
    Shadow(*v);
    ASSERT_EQ(recorded.size(), 1u);
    const ModelCallRecord& fan = recorded[0];
    EXPECT_EQ(fan.kind, Renderer::ModelPrimitive::Fan);
    ASSERT_EQ(fan.vertices, 10);
    const float lift2 = Level() * 0.045f;
    EXPECT_NEAR(fan.positions[2], v->GetElevation() + 3.5f * lift2, 1e-3f);
    for (int k = 1; k < 10; ++k) {
        const float* p = &fan.positions[3 * k];
        EXPECT_NEAR(p[2], static_cast<float>(Map().GroundHeight(p[0], p[1])) + lift2, 1e-3f) << k;
    }
    EXPECT_EQ(fan.positions[27], fan.positions[3]);
}

TEST_F(VehicleShadow, TurnedWithTheHeadingAndNarrowedByRoll)
{
    // Heading 0: the footprint turns by -90 degrees, so a point (p, q) of the footprint lands at
    // (x + q, y - p); corners in the order (a, b), (a, d), (c, d), (c, b).
    VehicleUnit* v = AddVehicle(kPanzerIV, kGermanForce, 200.0f, 200.0f, 0.0f);
    v->facing = 0.0f;
    Footprint();
    Shadow(*v);
    ASSERT_EQ(recorded.size(), 1u);
    const float a = -0.055f * 30.0f, b = -0.112f * 30.0f, c = 0.056f * 30.0f, d = 0.083f * 30.0f;
    const float corners[4][2] = {{a, b}, {a, d}, {c, d}, {c, b}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(recorded[0].positions[3 * k], 200.0f + corners[k][1], 1e-3f) << k;
        EXPECT_NEAR(recorded[0].positions[3 * k + 1], 200.0f - corners[k][0], 1e-3f) << k;
    }
    // 60 degrees of roll halve the width across the vehicle, here along the map's y.
    v->roll = 60.0f;
    Shadow(*v);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_NEAR(recorded[0].positions[1] - recorded[0].positions[4], 0.0f, 1e-3f);
    EXPECT_NEAR(recorded[0].positions[1] - recorded[0].positions[7], 0.5f * (c - a), 1e-3f);
}

TEST_F(VehicleShadow, ClampedIntoTheMapAndNoneWhenItShouldNot)
{
    VehicleUnit* v = AddVehicle(kPanzerIV, kGermanForce, 0.5f, 399.8f, 90.0f);
    Footprint();
    Shadow(*v);
    ASSERT_EQ(recorded.size(), 1u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_GE(recorded[0].positions[3 * k], 0.0f);
        EXPECT_LE(recorded[0].positions[3 * k + 1], Map().HeightMetres() - 0.01f + 1e-4f);
    }
    struct Case {
        const char* what;
        void (*set)(VehicleUnit&, Battle&);
    } cases[] = {
        {"no footprint", [](VehicleUnit&, Battle&) { gModelFootprint[0] = kNoFootprint; }},
        {"darkest light", [](VehicleUnit&, Battle& b) { b.lightCondition = 3; }},
        {"stuck", [](VehicleUnit& u, Battle&) { u.immobilised = 1; }},
        {"below ground", [](VehicleUnit& u, Battle&) { u.heightAboveGround = -0.1f; }},
    };
    for (const Case& c : cases) {
        Footprint();
        battle_->lightCondition = 1;
        v->immobilised = 0;
        v->heightAboveGround = 0.0f;
        c.set(*v, *battle_);
        Shadow(*v);
        EXPECT_TRUE(recorded.empty()) << c.what;
    }
}

} // namespace

// A vehicle of the shipped battles seen from afar takes the few-triangle shape of its family, the
// turreted one for a tank and the hull one for an assault gun, and its own model once the camera
// comes near. The camera stands behind the player's own vehicle at the closest level, every unit in
// plain sight, and steps back; what the renderer is handed is read back. The frames of the tank are
// written beside the test binary as distant-vehicle.png, the last one where it takes its shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "models/geometry/VehicleModels.h"
#include "render/Renderer.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "support/PngWriter.h"
#include "support/SceneFrame.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

namespace {

constexpr int kFarViewWidth = 1024, kFarViewHeight = 768;
// Pixels from the vehicle's point on the screen within which a model drawn there begins.
constexpr int kNearThePoint = 24;

bool FromShape(const float* positions, const geometry::MeshModel& m)
{
    return positions >= m.positions && positions < m.positions + 3 * m.vertexCount;
}

// What the renderer was handed at one point of the screen while the scene was drawn.
struct AtThePoint {
    int sx = 0, sy = 0;
    const geometry::MeshModel* shape = nullptr;
    int shapeCalls = 0, otherCalls = 0;

    static void Listen(const Renderer::ModelCall& call, void* context)
    {
        auto* self = static_cast<AtThePoint*>(context);
        if (FromShape(call.positions, *self->shape)) {
            ++self->shapeCalls;
            return;
        }
        float ox = 0.0f, oy = 0.0f;
        gRenderer->ProjectPoint(&ox, &oy, 0.0f, false);
        if (std::abs(ox - static_cast<float>(self->sx)) <= kNearThePoint &&
            std::abs(oy - static_cast<float>(self->sy)) <= kNearThePoint)
            ++self->otherCalls;
    }
};

struct DistantVehicleCase {
    const char* battle;
    int32_t side; // the player's side: 0 the Axis, 1 the Allies
    const char* what;
    uint32_t family;
    const geometry::MeshModel* shape;
};

} // namespace

class ShippedDistantVehiclesViewTest : public GameFixture {
  protected:
    void SetUp() override { Open(kFarViewWidth, kFarViewHeight); }
    void TearDown() override
    {
        if (gRenderer)
            gRenderer->SetModelCallListener(nullptr, nullptr);
        Shutdown();
        GameFixture::TearDown();
    }

    static VehicleUnit* FirstOfFamily(uint32_t family)
    {
        ObjectList& units = gBattle->UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->kind == Unit::kVehicle && unit->active &&
                static_cast<VehicleUnit*>(unit)->Type().family == family)
                return static_cast<VehicleUnit*>(unit);
        }
        return nullptr;
    }

    // The scene drawn with the camera `back` units behind the vehicle at the closest level; false
    // when the vehicle's point is off the picture from there.
    static bool DrawFrom(Battlefield& map, const Unit& unit, float back, AtThePoint& heard,
                         const char* picture = nullptr)
    {
        const float heading = unit.facing * 3.14159265f / 180.0f;
        for (SideNumber side : kSideNumbers)
            map.SetCamera(side, unit.x - back * std::cos(heading), unit.y - back * std::sin(heading), heading,
                          0);
        map.InvalidateView();
        const float z = static_cast<float>(map.GroundHeight(unit.x, unit.y));
        if (!ScreenOfMapPoint(unit.x, unit.y, z, kFarViewWidth, kFarViewHeight, heard.sx, heard.sy))
            return false;
        gRenderer->SetModelCallListener(AtThePoint::Listen, &heard);
        const std::vector<uint16_t> frame = DrawSceneFrame(map);
        gRenderer->SetModelCallListener(nullptr, nullptr);
        if (picture)
            EXPECT_TRUE(WritePng565(picture, frame.data(), kFarViewWidth, kFarViewHeight, kFarViewWidth));
        return true;
    }
};

TEST_F(ShippedDistantVehiclesViewTest, AVehicleSeenFromAfarTakesItsFamilysShapeAndNearItsOwnModel)
{
    const std::vector<DistantVehicleCase> cases = {
        {"Calder Lane", 0, "PzKpfw IV", 1, &geometry::gGenericTurretVehicle},
        {"Calder Lane", 0, "StuG III", 4, &geometry::gGenericHullVehicle},
    };
    Game& game = StartToMainScreen();
    Minimise();
    std::string open;
    Battlefield* map = nullptr;
    for (const DistantVehicleCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (open != c.battle) {
            map = OpenShippedSceneInPlainSight(game, c.battle, c.side);
            open = c.battle;
        }
        ASSERT_NE(map, nullptr) << c.battle;
        VehicleUnit* unit = FirstOfFamily(c.family);
        ASSERT_NE(unit, nullptr);

        AtThePoint near;
        near.shape = c.shape;
        ASSERT_TRUE(DrawFrom(*map, *unit, 30.0f, near));
        EXPECT_EQ(near.shapeCalls, 0) << "near, the vehicle keeps its own model";
        EXPECT_GT(near.otherCalls, 0);

        // Stepped back until it takes the shape, or out of the picture.
        float farthest = 0.0f;
        AtThePoint far;
        far.shape = c.shape;
        for (float back = 60.0f; back <= 6000.0f && far.shapeCalls == 0; back *= 1.25f) {
            far = AtThePoint{};
            far.shape = c.shape;
            if (!DrawFrom(*map, *unit, back, far, c.family == 1 ? "distant-vehicle.png" : nullptr))
                break;
            farthest = back;
        }
        EXPECT_GT(far.shapeCalls, 0) << "never drawn as its family's shape, back to " << farthest;
        std::printf("%s: its family's shape from %.0f units back\n", c.what, farthest);
    }
}

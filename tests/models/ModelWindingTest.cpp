// The compiled-in models are wound as the renderer culls: a face seen from outside its solid is
// clockwise to the eye, so drawn with back faces culled a model shows its outside.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "SoldierFixture.h"
#include "models/geometry/CrewedGuns.h"
#include "models/geometry/SoldierPieces.h"
#include "models/geometry/VehicleModels.h"

namespace {

using geometry::MeshModel;
using geometry::MeshRun;
using geometry::RunKind;

// How a model's faces turn from its middle: the area-weighted cosine between each triangle's
// right-handed normal and the way out from the middle (-1 every face clockwise seen from outside,
// +1 every face counter-clockwise).
double OutwardFacing(const MeshModel& m)
{
    double c[3] = {0, 0, 0};
    for (int i = 0; i < m.vertexCount; ++i)
        for (int k = 0; k < 3; ++k)
            c[k] += m.positions[3 * i + k] / m.vertexCount;
    double facing = 0, area = 0;
    auto add = [&](const float* a, const float* b, const float* d) {
        double u[3], v[3], out[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = b[k] - a[k];
            v[k] = d[k] - a[k];
            out[k] = (a[k] + b[k] + d[k]) / 3 - c[k];
        }
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double ol = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        if (nl == 0 || ol == 0)
            return;
        facing += (n[0] * out[0] + n[1] * out[1] + n[2] * out[2]) / ol;
        area += nl;
    };
    for (int r = 0; r < m.runCount; ++r) {
        const MeshRun& run = m.runs[r];
        const float* p = m.positions + 3 * run.first;
        if (run.kind == RunKind::Triangle) {
            add(p, p + 3, p + 6);
            continue;
        }
        for (int t = 0; t < run.triangles; ++t) {
            if (run.kind == RunKind::Fan)
                add(p, p + 3 * (t + 1), p + 3 * (t + 2));
            else if (t % 2 == 0) // the renderer turns every other triangle of a strip round
                add(p + 3 * t, p + 3 * (t + 1), p + 3 * (t + 2));
            else
                add(p + 3 * (t + 1), p + 3 * t, p + 3 * (t + 2));
        }
    }
    return area > 0 ? facing / area : 0;
}

TEST(ModelWinding, EveryModelFacesOutOfItsMiddle)
{
    // Laid point by point by their recipes (sheets and outlines), not as solids.
    const std::set<std::string> flat = {"GenericGun", "SizedWeapon", "GenericTurretVehicle"};
    auto check = [&](MeshModel* const* all, int count) {
        for (int i = 0; i < count; ++i) {
            const MeshModel& m = *all[i];
            if (flat.count(m.name))
                continue;
            EXPECT_LE(OutwardFacing(m), 0.01) << m.name;
        }
    };
    check(geometry::gSoldierPiecesAll, geometry::gSoldierPiecesAllCount);
    check(geometry::gCrewedGunsAll, geometry::gCrewedGunsAllCount);
    check(geometry::gVehicleModelsAll, geometry::gVehicleModelsAllCount);
    // A closed piece turns clearly.
    EXPECT_LT(OutwardFacing(geometry::gL0Thigh), -0.3);
}

class RendererWinding : public SoldierFixture {};

TEST_F(RendererWinding, AFaceCounterClockwiseToTheEyeIsCulled)
{
    // The eye stands 6 m south of (200, 200) looking north; the triangle stands across its view.
    static int corners = 0;
    renderer().SetDeviceCallListener([](const Renderer::DeviceCall& call, void*) { corners += call.count; },
                                     nullptr);
    const float g = ground_;
    corners = 0;
    renderer().DrawTriangle(199.0f, 200.0f, g + 0.5f, 201.0f, 200.0f, g + 0.5f, 200.0f, 200.0f, g + 1.5f);
    renderer().DrawDeferredPool();
    EXPECT_EQ(corners, 0) << "counter-clockwise to the eye: its back";
    renderer().DrawTriangle(201.0f, 200.0f, g + 0.5f, 199.0f, 200.0f, g + 0.5f, 200.0f, 200.0f, g + 1.5f);
    renderer().DrawDeferredPool();
    EXPECT_EQ(corners, 3) << "clockwise to the eye: its front";
    renderer().SetDeviceCallListener(nullptr, nullptr);
}

} // namespace

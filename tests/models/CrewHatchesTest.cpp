#include <gtest/gtest.h>

#include <cmath>

#include "ModelTablesFixture.h"
#include "models/VehicleModelCodes.h"
#include "units/GameDataTables.h"

using namespace modeltest;

namespace {

// How far a crew position or a hatch's ring may stand above or below the hatch (model units).
constexpr float kHeightTolerance = 0.0025f;

bool NearHatch(const float* hatch, float x, float y, float z)
{
    return std::hypot(x - hatch[0], y - hatch[1]) <= hatch[3] && std::fabs(z - hatch[2]) <= kHeightTolerance;
}

// Each hatch the recipes name is part of the model: hull or turret vertices lie on its ring.
TEST(CrewHatches, EveryHatchLiesOnItsModel)
{
    for (int i = 0; i < geometry::gVehicleModelsAllCount; ++i) {
        const MeshModel& m = *geometry::gVehicleModelsAll[i];
        if (m.code == 0 || m.code == 1)
            continue;
        EXPECT_GE(m.hatchCount, 2) << m.name;
        for (int h = 0; h < m.hatchCount; ++h) {
            const float* hatch = m.hatches + 4 * h;
            bool found = false;
            for (int r = 0; r < m.runCount && !found; ++r) {
                const MeshRun& run = m.runs[r];
                if (run.phase != Phase::Hull && run.phase != Phase::Turret)
                    continue;
                for (int k = 0; k < run.triangles + 2 && !found; ++k) {
                    const float* p = m.positions + 3 * (run.first + k);
                    found = NearHatch(hatch, p[0], p[1], p[2]);
                }
            }
            EXPECT_TRUE(found) << m.name << " hatch " << h << " at (" << hatch[0] << ", " << hatch[1] << ", "
                               << hatch[2] << ") has no part of the model on its ring";
        }
    }
}

// Each part row's crew positions, in 1/25 model units, stand in a hatch of the model its code
// draws (the turret facing ahead): a position is where the man's soles would be, and his waist (the
// hips of the figure, 70 figure units up at the crew's figure scale) is at the hatch's ring, so he
// shows from the waist up and never floats above the roof.
TEST(CrewHatches, EachCrewPositionStandsInAHatchOfItsModel)
{
    constexpr float kWaist = 70.0f * 0.00045f;
    ASSERT_TRUE(LoadGameDataTables());
    int checked = 0;
    for (int code = 0; code < gVehiclePartTable.Count(); ++code) {
        const VehiclePartRecord& row = gVehiclePartTable.Row(code);
        const MeshModel& m = geometry::VehicleModelForCode(code);
        ASSERT_LE(row.crewPositions, 2) << "part row " << code;
        for (int i = 0; i < row.crewPositions; ++i) {
            const float x = row.position[6 * i] * 0.04f, y = row.position[6 * i + 1] * 0.04f,
                        z = row.position[6 * i + 2] * 0.04f + kWaist;
            bool atHatch = false;
            for (int h = 0; h < m.hatchCount && !atHatch; ++h)
                atHatch = NearHatch(m.hatches + 4 * h, x, y, z);
            EXPECT_TRUE(atHatch) << "part row " << code << " position " << i << " at (" << x << ", " << y
                                 << ", " << z << ") is at no hatch of " << m.name;
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);
    FreeGameDataTables();
}

} // namespace

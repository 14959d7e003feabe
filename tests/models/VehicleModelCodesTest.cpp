#include <gtest/gtest.h>

#include <set>

#include "models/VehicleModelCodes.h"
#include "models/geometry/VehicleModels.h"
#include "units/GameDataTables.h"

namespace {

TEST(VehicleModelCodes, EachCodeDrawsItsModelAndAnyOtherTheFallback)
{
    const std::pair<int, const geometry::MeshModel*> cases[] = {
        {36, &geometry::gVehicleModel36},   {43, &geometry::gVehicleModel43},
        {102, &geometry::gVehicleModel102}, {126, &geometry::gVehicleModel126},
        {131, &geometry::gVehicleModel126}, {127, &geometry::gVehicleModel127},
        {128, &geometry::gVehicleModel128}, {129, &geometry::gVehicleModel128},
        {130, &geometry::gVehicleModel128}, {225, &geometry::gVehicleModel225},
        {140, &geometry::gVehicleModel140}, {141, &geometry::gVehicleModel141},
        {142, &geometry::gVehicleModel142}, {143, &geometry::gVehicleModel143},
        {144, &geometry::gVehicleModel144}, {145, &geometry::gVehicleModel145},
        {146, &geometry::gVehicleModel146}, {147, &geometry::gVehicleModel147},
        {0, &geometry::gVehicleModel102},   {999, &geometry::gVehicleModel102},
        {-1, &geometry::gVehicleModel102},
    };
    for (auto [code, model] : cases)
        EXPECT_EQ(&geometry::VehicleModelForCode(code), model) << code;
}

// Every vehicle type's model code names a part row (crew positions, part pictures) and a model.
TEST(VehicleModelCodes, EveryTypesCodeReachesAPartRow)
{
    ASSERT_TRUE(LoadGameDataTables());
    for (int i = 0; i < gVehicleTypeTable.Count(); ++i) {
        const uint32_t code = gVehicleTypeTable.Row(i).modelCode;
        EXPECT_LT(static_cast<int64_t>(code), gVehiclePartTable.Count()) << "type " << i;
        EXPECT_NE(geometry::VehicleModelForCode(static_cast<int32_t>(code)).runCount, 0);
    }
    FreeGameDataTables();
}

// The British vehicles are drawn as themselves, not in another nation's shapes: each type's code
// has a model of its own, of the build the type has (turret or none, tracks or wheels).
TEST(VehicleModelCodes, BritishTypesDrawModelsOfTheirOwn)
{
    struct Case {
        int type;
        const char* label;
        bool turret, tracks;
    };
    const Case cases[] = {
        {40, "Cromwell", true, true}, {41, "Churchill", true, true},
        {42, "Firefly", true, true},  {43, "M10 17-pounder", true, true},
        {44, "carrier", false, true}, {45, "scout car", false, false},
        {46, "lorry", false, false},  {47, "gun tractor", false, false},
    };
    ASSERT_TRUE(LoadGameDataTables());
    std::set<const geometry::MeshModel*> seen;
    for (const Case& c : cases) {
        const VehicleTypeRecord* type = gVehicleTypeTable.Find(c.type);
        ASSERT_NE(type, nullptr) << c.label;
        const geometry::MeshModel& m = geometry::VehicleModelForCode(static_cast<int32_t>(type->modelCode));
        EXPECT_EQ(m.code, static_cast<int32_t>(type->modelCode)) << c.label << " draws " << m.name;
        EXPECT_TRUE(seen.insert(&m).second) << c.label << " shares " << m.name;
        bool turretRuns = false, trackRuns = false;
        for (int r = 0; r < m.runCount; ++r) {
            turretRuns |= m.runs[r].phase == geometry::Phase::Turret;
            trackRuns |= m.runs[r].trackSide >= 0;
        }
        EXPECT_EQ(turretRuns, c.turret) << c.label;
        EXPECT_EQ(trackRuns, c.tracks) << c.label;
        EXPECT_EQ(type->hasTurret != 0, c.turret) << c.label;
    }
    FreeGameDataTables();
}

} // namespace

namespace {

// The compiled-in models are tracked vehicles with a traversing turret (model 225 scrolls its
// tracks and turns its turret too), so only such types may carry their codes; anything else draws
// the fallback with a part row of its own.
TEST(VehicleModelCodes, OnlyTrackedTurretedTypesCarryTheModelsCodes)
{
    ASSERT_TRUE(LoadGameDataTables());
    int found225 = 0;
    for (int i = 0; i < gVehicleTypeTable.Count(); ++i) {
        const VehicleTypeRecord& type = gVehicleTypeTable.Row(i);
        const uint32_t code = type.modelCode;
        const bool ownModel =
            code == 36 || code == 43 || code == 102 || (code >= 126 && code <= 131) || code == 225;
        if (!ownModel)
            continue;
        EXPECT_EQ(type.vehicleClass, 4u) << "type " << i << " with model " << code << " is not tracked";
        EXPECT_NE(type.traverseClass, 5u) << "type " << i << " with model " << code << " has no turret";
        found225 += code == 225;
    }
    EXPECT_GE(found225, 1);
    FreeGameDataTables();
}

} // namespace

#include <gtest/gtest.h>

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

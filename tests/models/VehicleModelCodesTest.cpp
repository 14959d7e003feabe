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

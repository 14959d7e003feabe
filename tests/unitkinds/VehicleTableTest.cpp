/*
 * Makes one unit for each named row of the vehicle type table, checks its value, open-ground
 * speed, reload time and names against loose bounds, and prints one line per type to a text file.
 * Each unit joins the battle before it is measured and stays there, so later types are measured
 * with the earlier ones present.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "VehicleFixture.h"

namespace {

class VehicleTableTest : public VehicleFixture {};

// Every vehicle type of the data, made by the factory at a date it exists, set up and valued, with
// its road and open-ground speeds, reload time and names at statuses 2, 3 and 5, written beside
// the test binary for a person to read.
TEST_F(VehicleTableTest, EveryTypeIsSetUpAndValuedAndThePrintedTableIsWritten)
{
    std::FILE* out = std::fopen("vehicle-table.txt", "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "%-5s %-40s %-8s %-7s %-7s %-7s %-16s %-20s %-20s\n", "type", "name", "value", "road",
                 "open", "reload", "status 2", "status 3", "status 5");
    int made = 0;
    for (int32_t type = 0; type < gVehicleTypeTable.Count(); ++type) {
        const VehicleTypeRecord& row = gVehicleTypeTable.Row(type);
        if (row.name[0] == 0)
            continue;
        // Dates are year times 100 plus month: a first date of 4001 becomes 4106, while 4306 stays
        // as it is.
        battle_->date = std::clamp<int32_t>(row.firstDate, 4106, 4505);
        Unit* unit = CreateAndInitialiseUnit(Unit::kVehicle, type, kUsForce, 3, 0, 100);
        ASSERT_NE(unit, nullptr) << type;
        auto* vehicle = dynamic_cast<VehicleUnit*>(unit);
        ASSERT_NE(vehicle, nullptr) << type;
        // Spaced by the count made, not the type number, so skipped rows leave no gap: the third
        // unit stands at x = 200.
        vehicle->x = 100.0f + 50.0f * static_cast<float>(made);
        vehicle->y = 100.0f;
        vehicle->spottedLevel = 2;
        battle_->AddUnit(vehicle);
        ++made;

        const float value = vehicle->GetValue(1, 0);
        EXPECT_TRUE(std::isfinite(value)) << type;
        EXPECT_GT(value, 0.0f) << type;
        const float open = vehicle->GetMoveSpeed(nullptr) / (0.4473f * 0.025f);
        EXPECT_GE(open, 0.0f) << type;
        // Despite the method's name, the result is taken as the reload time in seconds.
        const float reload = vehicle->GetFireRange(false, 0);
        EXPECT_LE(reload, 640.0f) << type;
        std::string names[3];
        const int levels[3] = {2, 3, 5};
        for (int i = 0; i < 3; ++i) {
            vehicle->spottedLevel = levels[i];
            names[i] = Name(*vehicle, false);
            EXPECT_FALSE(names[i].empty()) << type << " at " << levels[i];
        }
        // Back to the level it was valued at, since the unit stays in the battle.
        vehicle->spottedLevel = 2;
        std::fprintf(out, "%-5d %-40s %-8.2f %-7d %-7.2f %-7.2f %-16s %-20s %-20s\n", type, row.name, value,
                     row.roadSpeed, open, reload, names[0].c_str(), names[1].c_str(), names[2].c_str());
    }
    std::fprintf(out, "\nvalue of a fresh vehicle of the type; speeds in miles per hour on open ground "
                      "without orders; reload time of the main weapon in seconds; names as the enemy sees "
                      "them\n");
    std::fclose(out);
    // Catches a table that loads nearly empty, which would pass every check in the loop.
    EXPECT_GE(made, 20);
}

} // namespace

/*
 * Runs PlanMoveLine over a table of plotted orders, each in a fresh BattleMap with one vehicle,
 * and checks the verdict, the order type and both ends of the line. The order type and the ends
 * are expected even where the move is refused. The game data tables must be loaded before the rows
 * run and are freed after them.
 */
#include <gtest/gtest.h>

#include "units/BattleMapFixture.h"
#include "units/CycleRules.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"

namespace {
constexpr int32_t kIntoBuilding = 33;

struct MoveLineCase {
    const char* name;
    int32_t plotted;
    int pointType; // terrain type at the plotted point
    bool entersEverywhere;
    bool waypoint;
    bool accepted;
};

// Order 33 depends on the terrain at the point: refused on 0, taken on 46 and 49.
const MoveLineCase kCases[] = {
    {"open ground", 20, 0, true, false, true},
    {"a place the unit cannot stand", 20, 0, false, false, false},
    {"into a building on open ground", kIntoBuilding, 0, true, false, false},
    {"into a building onto its floor", kIntoBuilding, 46, true, false, true},
    {"into a building onto the other floor", kIntoBuilding, 49, true, true, true},
    {"from the last waypoint", 21, 0, true, true, true},
};
} // namespace

TEST(MoveLine, Table)
{
    ASSERT_TRUE(LoadGameDataTables());
    for (const MoveLineCase& c : kCases) {
        SCOPED_TRACE(c.name);
        BattleMap world;
        world.map().plotOrderCode = c.plotted;
        world.SetType(150.0f, 120.0f, c.pointType);
        TestUnit unit(Unit::kVehicle);
        unit.x = 20.0f;
        unit.y = 30.0f;
        unit.canEnter = [&c](float, float) { return c.entersEverywhere; };
        // With a waypoint the line must start there, at 60, 70 and height 4.5, not at the unit's
        // own 20, 30.
        if (c.waypoint) {
            unit.waypointCount = 1;
            unit.waypoints[0] = Waypoint{60.0f, 70.0f, 4.5f, 4, 1, 0, 0};
        }
        const Unit::MoveLine line = unit.PlanMoveLine(150.0f, 120.0f);
        EXPECT_EQ(line.accepted, c.accepted);
        EXPECT_EQ(line.orderType, FindOrderTypeIndex(c.plotted));
        EXPECT_TRUE(line.vehicle);
        EXPECT_FLOAT_EQ(line.fromX, c.waypoint ? 60.0f : 20.0f);
        EXPECT_FLOAT_EQ(line.fromY, c.waypoint ? 70.0f : 30.0f);
        EXPECT_FLOAT_EQ(line.fromHeight, c.waypoint ? 4.5f : unit.GetElevation());
        EXPECT_FLOAT_EQ(line.toX, 150.0f);
        EXPECT_FLOAT_EQ(line.toY, 120.0f);
        EXPECT_FLOAT_EQ(line.toHeight, static_cast<float>(world.map().GroundHeight(150.0f, 120.0f)));
    }
    FreeGameDataTables();
}

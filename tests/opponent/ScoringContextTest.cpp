/*
 * Checks how a team's order state, hide byte and first waypoint together decide whether it counts
 * as hidden and as having a priority order, with a vehicle as contrast.
 */
#include "tests/opponent/ScoringFixture.h"

namespace {

class ScoringContextTest : public ScoringFixture {};

TEST_F(ScoringContextTest, InfantryHidesOnlyWhileItCarriesOutNoOrder)
{
    struct Case {
        uint32_t orderState;
        uint8_t hide;
        int firstOrder; // -1: no waypoint
        bool hiddenAsked, hiddenUnasked, priority;
    };
    // With the flag true a team is hidden only in state 0 with its hide byte set; with false,
    // state 0 is enough, so {0, 0, -1} gives false, then true. Priority comes from state 2, from a
    // first waypoint of order 2 even in state 1, or from state 0 with hide set.
    const Case cases[] = {
        {0, 1, -1, true, true, true},    {0, 0, -1, false, true, false}, {1, 1, -1, false, false, false},
        {4, 1, -1, false, false, false}, {2, 0, -1, false, false, true}, {2, 1, -1, false, false, true},
        {1, 0, 2, false, false, true},   {0, 0, 4, false, true, false},
    };
    for (const Case& c : cases) {
        InfantryUnit* unit = MakeTeam(4, 1);
        unit->orderType = c.orderState;
        unit->hide = c.hide;
        unit->waypointCount = c.firstOrder < 0 ? 0 : 1;
        if (c.firstOrder >= 0) {
            // Cleared first, so the order type is the only waypoint field that differs between
            // cases.
            unit->waypoints[0] = Waypoint{};
            unit->waypoints[0].orderType = c.firstOrder;
        }
        EXPECT_EQ(InfantryOrderState(*unit), c.orderState);
        EXPECT_EQ(IsHiddenUnit(*unit, true), c.hiddenAsked) << c.orderState << " " << int{c.hide};
        EXPECT_EQ(IsHiddenUnit(*unit, false), c.hiddenUnasked) << c.orderState << " " << int{c.hide};
        EXPECT_EQ(HasPriorityOrder(*unit), c.priority) << c.orderState << " " << c.firstOrder;
    }
    // Other kinds go by their hide byte alone and never have a priority order.
    ScoringUnit* vehicle = MakeUnit(Unit::kVehicle, 1, 300.0f, 300.0f);
    vehicle->hide = 1;
    EXPECT_EQ(InfantryOrderState(*vehicle), 0u);
    EXPECT_TRUE(IsHiddenUnit(*vehicle, true));
    EXPECT_FALSE(HasPriorityOrder(*vehicle));
}

} // namespace

#include <gtest/gtest.h>

#include "map/MapFixture.h"
#include "tests/unitkinds/InfantryFixture.h"
#include "tests/unitkinds/ShippedVehicleTypes.h"
#include "unitkinds/VehicleUnit.h"
#include "units/TestUnit.h"

namespace {

// A carried unit that counts the moves it is asked to plan and how.
class CountingRider : public TestUnit {
  public:
    CountingRider() : TestUnit(kInfantry) {}
    int32_t PlanMovement(bool wideSearch, bool noBar) override
    {
        ++asked;
        lastWide = wideSearch;
        lastNoBar = noBar;
        return 0;
    }
    int asked = 0;
    bool lastWide = false;
    bool lastNoBar = false;
};

// An infantry unit that notes each time it looks for a better place, and the side it looked for.
class IdleWatcher : public InfantryUnit {
  public:
    int32_t PlanMovement(bool wideSearch, bool) override
    {
        ++moves;
        lastWide = wideSearch;
        // Noted during the call because a captured unit has its side changed only while it plans;
        // by the time PlanIdleMove returns, its own side is back.
        sideDuringMove = side;
        return 0;
    }
    int moves = 0;
    bool lastWide = false;
    SideByte sideDuringMove;
};

class PlannerOpsTest : public InfantryFixture {
  protected:
    void SetUp() override
    {
        InfantryFixture::SetUp();
        // The base set-up has to come first, since battle_ is used here. release() gives up the
        // test's ownership of the map.
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
    }
};

} // namespace

TEST_F(PlannerOpsTest, SquadSmallArmsFadeFromTwoHundredToFourHundredMetres)
{
    MakeTeam(8).category = 1;
    InfantryUnit* squad = Make(kTestType);
    ASSERT_TRUE(squad->IsSquad());
    // Between the two limits the factor is (400 - distance) / 200, so 350 m gives 50 / 200 = 0.25.
    // Beyond 400 m it stays at 0 and never turns negative.
    struct Case {
        float distance;
        float factor;
    } cases[] = {{0.0f, 1.0f},    {200.0f, 1.0f}, {300.0f, 0.5f},
                 {350.0f, 0.25f}, {400.0f, 0.0f}, {900.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(squad->GetDistanceFactor(c.distance), c.factor, 1e-6f) << c.distance;

    MakeTeam(3).category = 0;
    InfantryUnit* team = Make(kTestType);
    EXPECT_FLOAT_EQ(team->GetDistanceFactor(400.0f), 1.0f);
}

TEST_F(PlannerOpsTest, VehiclePlansItselfThenEachCarriedUnit)
{
    auto* tank = new VehicleUnit();
    tank->InitialiseFromType(kSherman, kUsForce, 3, 200.0f, 200.0f, 0.0f);
    tank->active = 1;
    battle_->AddUnit(tank);
    tank->PlanMovement(false, false);
    EXPECT_EQ(tank->replanWord, 0);
    EXPECT_FLOAT_EQ(tank->x, 200.0f);

    auto* rider = new CountingRider;
    battle_->AddUnit(rider);
    tank->passengers[1] = rider;
    // Both arguments go in false, yet the rider is asked with both true: the vehicle does not pass
    // on its own. replanWord, still 0 after planning with no rider aboard, becomes 1.
    tank->PlanMovement(false, false);
    EXPECT_EQ(rider->asked, 1);
    EXPECT_TRUE(rider->lastWide);
    EXPECT_TRUE(rider->lastNoBar);
    EXPECT_EQ(tank->replanWord, 1);
    tank->passengers[1] = nullptr;
}

TEST_F(PlannerOpsTest, VehicleSupportRoleNeedsAMovingGun)
{
    auto* tank = new VehicleUnit();
    tank->InitialiseFromType(kSherman, kUsForce, 3, 200.0f, 200.0f, 0.0f);
    battle_->AddUnit(tank);
    EXPECT_EQ(tank->GetSupportRole(), 4);
    // Only this field changes between the two checks, so it alone takes the role from 4 to 0.
    tank->immobilised = 1;
    EXPECT_EQ(tank->GetSupportRole(), 0);
}

TEST_F(PlannerOpsTest, AnIdleUnitLooksForABetterPlaceOnlyWhenCalmFreeAndWithoutARoute)
{
    MakeTeam(4);
    battle_->inSetup = 0;
    // Terrain type 2 is of class 1; the unit stands in the fine cell (50, 50).
    Battlefield& map = *battle_->GetBattlefield();
    struct Case {
        const char* name;
        float stress;
        int waypoints;
        int firstOrderType;
        bool immobile;
        int ground;
        int flag;
        bool captured;
        bool moves;
    } cases[] = {
        {"calm, no route, open ground", 0.0f, 0, 0, false, 0, 0, false, true},
        {"morale state 4 still moves", 349.0f, 0, 0, false, 0, 0, false, true},
        {"morale state 5 stays", 350.0f, 0, 0, false, 0, 0, false, false},
        {"one waypoint that is no order counts as no route", 0.0f, 1, 17, false, 0, 0, false, true},
        {"one waypoint with an order is a route", 0.0f, 1, 0, false, 0, 0, false, false},
        {"two waypoints are a route", 0.0f, 2, 17, false, 0, 0, false, false},
        {"a unit that cannot move stays", 0.0f, 0, 0, true, 0, 0, false, false},
        {"terrain of class 1 keeps it", 0.0f, 0, 0, false, 2, 0, false, false},
        {"unless the flag is set", 0.0f, 0, 0, false, 2, 1, false, true},
        {"a captured unit moves as its captors'", 0.0f, 0, 0, false, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        // Set afresh for each case because all share one map: the captured unit would otherwise
        // stand on the type 2 ground left by the case before it and stay put.
        SetFineType(map, 50, 50, c.ground);
        auto* unit = new IdleWatcher;
        unit->InitialiseFromType(kTestType, kUsForce, 3, 100.0f, 100.0f, 0.0f);
        battle_->AddUnit(unit);
        unit->stress = c.stress;
        unit->waypointCount = c.waypoints;
        // Every waypoint gets the same order type, so the case with two waypoints of type 17 shows
        // that their number alone makes a route.
        for (int k = 0; k < c.waypoints; ++k) {
            unit->waypoints[k].x = 150.0f;
            unit->waypoints[k].y = 100.0f;
            unit->waypoints[k].orderType = c.firstOrderType;
        }
        unit->immobilised = c.immobile ? 1 : 0;
        unit->captured = c.captured ? 1 : 0;
        const SideByte own = unit->side;
        unit->PlanIdleMove(c.flag);
        EXPECT_EQ(unit->moves, c.moves ? 1 : 0) << c.name;
        EXPECT_TRUE(unit->side == own) << c.name;
        if (c.moves) {
            // The flag does two things: it lifts the bar of class 1 terrain and is handed on as
            // the wide search.
            EXPECT_EQ(unit->lastWide, c.flag != 0) << c.name;
            EXPECT_TRUE(unit->sideDuringMove == (c.captured ? own.Other() : own)) << c.name;
        }
    }
}

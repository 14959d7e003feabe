#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "battle/BattleFixture.h"
#include "battle/Operation.h"
#include "framework/PointerList.h"
#include "map/MapFixture.h"
#include "units/TestUnit.h"

TEST(Battle, NewBattleDefaults)
{
    Battle battle;
    EXPECT_EQ(battle.date, 4306);
    EXPECT_EQ(battle.currentTurn, 1);
    EXPECT_EQ(battle.lastTurn, 30);
    EXPECT_EQ(battle.season, 1);
    EXPECT_EQ(battle.GroundCondition(), 1);
    EXPECT_EQ(battle.setupCode, 3);
    EXPECT_FALSE(battle.IsStarted());
    EXPECT_EQ(battle.UnitList().Count(), 0);
    const int owners[4] = {0, 2, 1, 2};
    for (int edge = 0; edge < 4; ++edge)
        EXPECT_EQ(battle.edgeOwner[edge], owners[edge]);
}

TEST(Battle, OverWhenTurnsAreUsedUpOrASideHasFinished)
{
    Battle battle;
    battle.currentTurn = 30;
    EXPECT_FALSE(battle.IsOver());
    battle.currentTurn = 31;
    EXPECT_TRUE(battle.IsOver());
    battle.currentTurn = 5;
    battle.sideState[kAlliedSide] = 2;
    EXPECT_TRUE(battle.IsOver());
    battle.sideState[kAlliedSide] = 1;
    EXPECT_FALSE(battle.IsOver());
    Operation operation;
    operation.currentTurn = 4;
    operation.lastTurn = 3;
    EXPECT_TRUE(operation.IsOver());
}

TEST(Battle, SetupTurnNeedsASetupPhase)
{
    Battle battle;
    EXPECT_FALSE(battle.IsSetupTurn());
    battle.setupCode = 0;
    EXPECT_TRUE(battle.IsSetupTurn());
    battle.inSetup = 0;
    EXPECT_FALSE(battle.IsSetupTurn());
}

TEST(Battle, EdgesAndExitPoints)
{
    Battle battle;
    battle.SetBattlefield(BuildMap(10, 10, CellSource()).release());
    EXPECT_EQ(battle.EdgeOfPoint(-3, 50), 0);
    EXPECT_EQ(battle.EdgeOfPoint(50, -3), 3);
    EXPECT_EQ(battle.EdgeOfPoint(50, 205), 1);
    EXPECT_EQ(battle.EdgeOfPoint(205, 50), 2);
    EXPECT_FALSE(battle.IsExitPoint(205, 50, true));
    battle.exitFlag[kAxisSide] = 1;
    EXPECT_TRUE(battle.IsExitPoint(205, 50, true));
    EXPECT_FALSE(battle.IsExitPoint(-3, 50, true));
    EXPECT_TRUE(battle.IsSideAtEdge(-3, 50, true));
    EXPECT_TRUE(battle.IsSideAtEdge(205, 50, false));
    EXPECT_FALSE(battle.IsSideAtEdge(50, 205, false));
}

TEST(Battle, AddedUnitsMarkTheirSideUnlessTheyLeftTheMapBefore)
{
    struct Case {
        uint8_t sideByte;
        uint32_t removed;
        bool side0;
        bool side1;
    };
    const Case cases[] = {
        {1, 0, true, false}, {0, 0, false, true}, {0, 1, false, true}, {1, 3, false, false}};
    for (const Case& c : cases) {
        Battle battle;
        auto* unit = new TestUnit;
        unit->side = SideByte(c.sideByte);
        unit->removed = c.removed;
        battle.AddUnit(unit);
        EXPECT_EQ(battle.UnitList().Count(), 1) << "the list owns every unit it is given";
        EXPECT_EQ(battle.sideHasUnits[kAxisSide] != 0, c.side0);
        EXPECT_EQ(battle.sideHasUnits[kAlliedSide] != 0, c.side1);
    }
}

TEST(Battle, AnArrivingUnitKeepsItsHeading)
{
    struct Case {
        int32_t kind;
        float facing;
        bool placed;
    };
    // The map is 400 m square: turned to its centre the units would face about 324 degrees.
    const Case cases[] = {
        {Unit::kInfantry, 45.0f, true}, {Unit::kVehicle, 180.0f, true}, {Unit::kAircraft, 90.0f, false}};
    for (const Case& c : cases) {
        BattleFixture f(20, 20);
        auto* unit = new TestUnit(c.kind);
        unit->side = SideByte(0);
        unit->active = 1;
        unit->x = -500.0f;
        unit->y = -500.0f;
        unit->facing = c.facing;
        f.battle->AddUnit(unit, 60.0f, 300.0f);
        EXPECT_EQ(f.battle->UnitList().Count(), 1) << c.kind;
        EXPECT_FLOAT_EQ(unit->facing, c.facing) << c.kind;
        if (!c.placed) {
            EXPECT_FLOAT_EQ(unit->x, -500.0f);
        }
        EXPECT_EQ(f.battle->sideHasUnits[kAlliedSide] != 0, c.placed) << c.kind;
    }
}

TEST(Battle, APlayBalanceInAnOperationSetsTheChosenSideUpAgainInItsZone)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    // Negative values choose side 0 (side byte 1), whose units take set-up zone 4; positive ones
    // side 1, zone 1. A unit held where it stands (zone 7) keeps it; the spotted level is left be.
    struct Case {
        bool operation;
        int16_t value;
        uint8_t sideByte;
        uint32_t zoneBefore;
        uint32_t zoneAfter;
    };
    const Case cases[] = {{true, -50, 1, 0, 4},  {true, -50, 1, 2, 4}, {true, -50, 1, 7, 7},
                          {true, -50, 0, 2, 2},  {true, 50, 0, 5, 1},  {true, 50, 1, 5, 5},
                          {false, -50, 1, 2, 2}, {false, 50, 0, 5, 5}};
    for (const Case& c : cases) {
        BattleFixture f;
        Operation operation;
        gOperation = c.operation ? &operation : nullptr;
        TestUnit* unit = f.Add(Unit::kInfantry, c.sideByte, 100.0f, 100.0f);
        unit->forceIndex = ForceOfSide(c.sideByte ? 0 : 1);
        unit->setupZone = c.zoneBefore;
        unit->spottedLevel = 2;
        f.battle->SetSideAdjustment(c.value);
        EXPECT_EQ(unit->setupZone, c.zoneAfter) << c.operation << " " << c.value << " " << int(c.sideByte);
        EXPECT_EQ(unit->spottedLevel, 2) << c.operation << " " << c.value << " " << int(c.sideByte);
        gOperation = nullptr;
    }
}

namespace {
// Two vehicle type rows of our data made a load without an engine (class 5) and a tracked
// vehicle (class 4) for one test, put back after.
struct TwoVehicleClasses {
    static constexpr int32_t kTowed = 400;
    static constexpr int32_t kDriven = 401;
    TwoVehicleClasses()
    {
        if (!data.ok)
            return;
        saved[0] = *gVehicleTypeTable.FindMutable(kTowed);
        saved[1] = *gVehicleTypeTable.FindMutable(kDriven);
        gVehicleTypeTable.FindMutable(kTowed)->vehicleClass = 5;
        gVehicleTypeTable.FindMutable(kDriven)->vehicleClass = 4;
    }
    ~TwoVehicleClasses()
    {
        if (!data.ok)
            return;
        *gVehicleTypeTable.FindMutable(kTowed) = saved[0];
        *gVehicleTypeTable.FindMutable(kDriven) = saved[1];
    }
    TwoVehicleClasses(const TwoVehicleClasses&) = delete;
    TwoVehicleClasses& operator=(const TwoVehicleClasses&) = delete;
    GameDataLoaded data;
    VehicleTypeRecord saved[2] = {};
};
} // namespace

// The force a saved game shows for a side is the force most common among the side's units on the
// map and in its groups, each unit counting its men left plus one; units out of the battle
// (state 2) and towed loads taken off the map (state 1) are left out, a fortification counts one,
// and a later force wins only with a strictly larger count. Each side looks from its own first
// row of the force table: the Allies from 0, the Axis from 29.
TEST(Battle, TheDominantForceCountsMenPlusOneFromTheSidesOwnFirstForce)
{
    BattleFixture f;
    TwoVehicleClasses classes;
    ASSERT_TRUE(classes.data.ok);
    const int32_t towed = TwoVehicleClasses::kTowed;
    // A side with no units shows the first force of its own rows.
    EXPECT_EQ(f.battle->GetDominantForce(kAxisSide), 29);
    EXPECT_EQ(f.battle->GetDominantForce(kAlliedSide), 0);

    // The Axis (side byte set): force 29 has 4 + 1 men on the map, force 30 has 1 + 1 and 2 + 1
    // in a group (5 in all, a tie that keeps force 29, looked at first); a unit of force 30 out of
    // the battle and a towed load of force 30 taken off the map do not count.
    TestUnit* a = f.Add(Unit::kInfantry, 1, 10, 10);
    a->forceIndex = 29;
    TestUnit* b = f.Add(Unit::kInfantry, 1, 20, 10);
    b->forceIndex = 30;
    b->men = 1;
    auto* group = new UnitGroup;
    auto* waiting = new TestUnit(Unit::kInfantry);
    waiting->side = SideByte(1);
    waiting->forceIndex = 30;
    waiting->men = 2;
    group->Units().Append(waiting);
    f.battle->UnitGroups(kAxisSide).Append(group);
    TestUnit* out = f.Add(Unit::kInfantry, 1, 30, 10);
    out->forceIndex = 30;
    out->men = 9;
    out->removed = 2;
    TestUnit* gun = f.Add(Unit::kVehicle, 1, 40, 10);
    gun->typeIndex = towed;
    gun->forceIndex = 30;
    gun->removed = 1;
    EXPECT_EQ(f.battle->GetDominantForce(kAxisSide), 29);
    // A fortification of force 30 makes its count strictly larger.
    TestUnit* fort = f.Add(Unit::kFortification, 1, 50, 10);
    fort->forceIndex = 30;
    fort->men = 0;
    EXPECT_EQ(f.battle->GetDominantForce(kAxisSide), 30);

    // The Allies: a unit of force 3 gives force 3; the Axis units do not count for them.
    EXPECT_EQ(f.battle->GetDominantForce(kAlliedSide), 0);
    TestUnit* c = f.Add(Unit::kInfantry, 0, 10, 50);
    c->forceIndex = 3;
    EXPECT_EQ(f.battle->GetDominantForce(kAlliedSide), 3);
}

// A side has a fixed vehicle when a load without an engine (vehicle class 5) of that side stands
// on the map or waits in one of the side's groups.
TEST(Battle, AFixedVehicleIsFoundOnTheMapOrInTheSidesGroups)
{
    BattleFixture f;
    TwoVehicleClasses classes;
    ASSERT_TRUE(classes.data.ok);
    const int32_t towed = TwoVehicleClasses::kTowed;
    const int32_t driven = TwoVehicleClasses::kDriven;
    TestUnit* tank = f.Add(Unit::kVehicle, 1, 10, 10);
    tank->typeIndex = driven;
    EXPECT_FALSE(f.battle->SideHasFixedVehicle(kAxisSide));
    TestUnit* gun = f.Add(Unit::kVehicle, 1, 20, 10);
    gun->typeIndex = towed;
    EXPECT_TRUE(f.battle->SideHasFixedVehicle(kAxisSide));
    EXPECT_FALSE(f.battle->SideHasFixedVehicle(kAlliedSide));
    auto* group = new UnitGroup;
    auto* waiting = new TestUnit(Unit::kVehicle);
    waiting->side = SideByte(0);
    waiting->typeIndex = towed;
    group->Units().Append(waiting);
    f.battle->UnitGroups(kAlliedSide).Append(group);
    EXPECT_TRUE(f.battle->SideHasFixedVehicle(kAlliedSide));
}

/*
 * Checks how a unit's state is set up, saved at the start of a turn, brought onto the map and
 * cleared when the unit leaves the fight. The tests fill the public fields of a TestUnit directly,
 * make the call under test and compare the fields afterwards. Calls that look at the battle or the
 * operation reach them through the globals gBattle and gOperation, so tests that need one install
 * a local object and set the pointer back to null when done. Random results are checked as ranges,
 * mostly over a run of seeds.
 */
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Random.h"
#include "map/MapFixture.h"
#include "units/ForceTableForTest.h"
#include "units/Geometry.h"
#include "units/TestUnit.h"

TEST(UnitLifecycle, FreshUnitHasNoTimeStampNoLinksAndSmallCounters)
{
    // The forty seeds are there for the counter bounds, 2 to 13 inclusive. The other fields must
    // come out the same whatever the seed.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SeedRandom(seed);
        TestUnit unit;
        // 999999 stands for having no time stamp. ResetState must bring the field back to this
        // same value.
        EXPECT_EQ(unit.timeStamp, 999999u);
        EXPECT_EQ(unit.target, nullptr);
        EXPECT_EQ(unit.turnStartTarget, nullptr);
        EXPECT_EQ(unit.orderedTarget, nullptr);
        EXPECT_EQ(unit.headquarters, nullptr);
        EXPECT_EQ(unit.linkedUnit, nullptr);
        EXPECT_EQ(unit.killTally.Entries(), nullptr);
        EXPECT_EQ(unit.hitTally.Entries(), nullptr);
        EXPECT_EQ(unit.spotterCallIdle, 1);
        for (uint16_t counter : unit.counters) {
            EXPECT_GE(counter, 2);
            EXPECT_LE(counter, 13);
        }
    }
}

TEST(UnitLifecycle, NationCodeDecidesTheSideByte)
{
    // The list gives the nation codes of forces 0 to 3. Codes 4 and 0 must give side byte 1, codes
    // 5 and 8 side byte 0.
    ForceTableForTest forces({4, 5, 0, 8});
    const int expected[4] = {1, 0, 1, 0};
    for (int force = 0; force < 4; ++force) {
        TestUnit unit;
        unit.Initialise(10, 20, 45, force, 3);
        EXPECT_EQ(unit.side.Raw(), expected[force]) << "force " << force;
        EXPECT_EQ(unit.active, 1);
        EXPECT_EQ(unit.x, 10);
        EXPECT_EQ(unit.quality, 3);
        // The period index counts from one, so force 0 gets 1 and force 3 gets 4.
        EXPECT_EQ(unit.periodIndex, force + 1);
    }
}

TEST(UnitLifecycle, HoldFlagLeavesAimDelayAndPeriodAlone)
{
    ForceTableForTest forces({5});
    TestUnit held;
    // The flag has to be set before Initialise, which reads it. The values 7, 55 and 9 are only
    // markers: any of them changing would show that the held unit was given new ones.
    held.hold = 1;
    held.aimTime = 7.0f;
    held.reactionCountdown = 55;
    held.periodIndex = 9;
    held.Initialise(0, 0, 0, 0, 5);
    EXPECT_EQ(held.aimTime, 7.0f);
    EXPECT_EQ(held.reactionCountdown, 55);
    EXPECT_EQ(held.periodIndex, 9);

    // The same call without the flag must replace the marker values. This shows that the held unit
    // kept its own because of the flag, not because Initialise leaves these fields alone in
    // general.
    TestUnit free;
    free.aimTime = 7.0f;
    free.Initialise(0, 0, 0, 0, 5);
    EXPECT_NE(free.aimTime, 7.0f);
    EXPECT_EQ(free.periodIndex, 1);
    // Quality 5: a roll in 0..280.
    EXPECT_LE(free.reactionCountdown, 280);
}

TEST(UnitLifecycle, InitialiseForTypeRepeatsItsCountersForTheSameUnit)
{
    uint16_t first[3] = {};
    for (int run = 0; run < 3; ++run) {
        // Each run starts from another seed and makes an extra draw, so the generator is in a
        // different state every time. The counters can then be relied on to agree only if they do
        // not depend on it; the name code and the formation word are what the three units share.
        SeedRandom(1000 + run * 77);
        RandomInt(5 + run);
        TestUnit unit;
        unit.nameCode = 1234;
        unit.SetFormationWord(2, 3, 4);
        unit.InitialiseForType();
        // The first run supplies the reference and so compares with itself. The real check is made
        // by the second and third runs.
        if (run == 0)
            std::copy(unit.counters, unit.counters + 3, first);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(unit.counters[i], first[i]);
            EXPECT_GE(unit.counters[i], 2);
            EXPECT_LE(unit.counters[i], 11);
        }
    }
    // Fortifications and aircraft keep the counters they were made with.
    TestUnit fort(Unit::kFortification);
    // The counters differ from one construction to the next, so they are copied before the call
    // instead of being compared with fixed numbers.
    const uint16_t kept[3] = {fort.counters[0], fort.counters[1], fort.counters[2]};
    fort.InitialiseForType();
    EXPECT_TRUE(std::equal(kept, kept + 3, fort.counters));
}

TEST(UnitLifecycle, ClearTargetsSetsTheSetupZoneBySide)
{
    TestUnit other;
    for (uint8_t side : {1, 0}) {
        TestUnit unit;
        unit.side = SideByte(side);
        unit.target = unit.orderedTarget = unit.turnStartTarget = unit.headquarters = &other;
        unit.linkedUnit = &other;
        unit.coverArcSet = 1;
        unit.steadiness = 2;
        unit.ClearTargets();
        // Side byte 1 gives set-up zone 4 and side byte 0 gives zone 1, so the side must be set
        // before ClearTargets is called.
        EXPECT_EQ(unit.setupZone, side == 1 ? 4u : 1u);
        EXPECT_EQ(unit.target, nullptr);
        EXPECT_EQ(unit.headquarters, nullptr);
        EXPECT_EQ(unit.coverArcSet, 0);
        EXPECT_EQ(unit.steadiness, 0u);
        // The linked unit is not present.
        EXPECT_EQ(unit.linkedUnit, nullptr);
    }
    TestUnit unit;
    // Active is the byte that says the linked unit is present. With it set the link must survive
    // the very call that dropped it inside the loop.
    other.active = 1;
    unit.linkedUnit = &other;
    unit.ClearTargets();
    EXPECT_EQ(unit.linkedUnit, &other);
}

TEST(UnitLifecycle, SaveTurnStartStateDropsAnAbsentTargetUnlessKept)
{
    // A fresh TestUnit is not active, so it counts as absent without further set-up.
    TestUnit absent;
    TestUnit unit;
    unit.target = &absent;
    // The delay, the point of area fire and the path are saved to their turn-start fields whatever
    // happens to the target, which is why they are filled in beside a target that will be dropped.
    unit.commandDelay = 4.5f;
    unit.areaTarget = 1;
    unit.areaX = 7;
    unit.waypointCount = 1;
    unit.waypoints[0].x = 3;
    unit.waypoints[0].upperFloor = 1;
    unit.SaveTurnStartState();
    EXPECT_EQ(unit.target, nullptr);
    EXPECT_EQ(unit.turnStartTarget, nullptr);
    EXPECT_EQ(unit.turnStartDelay, 4.5f);
    EXPECT_EQ(unit.turnStartAreaTarget, 1);
    EXPECT_EQ(unit.turnStartAreaX, 7);
    EXPECT_EQ(unit.turnStartWaypoints[0].x, 3);
    EXPECT_EQ(unit.turnStartWaypoints[0].upperFloor, 1);

    // The first save set the target to null, so it must be given again before the keep flag can be
    // tried.
    unit.target = &absent;
    unit.keepTarget = 1;
    unit.SaveTurnStartState();
    EXPECT_EQ(unit.turnStartTarget, &absent);
}

TEST(UnitLifecycle, TurnStartKeepsATargetByItsPresentByteOrTheKeepFlag)
{
    // At the turn's start a target that is set, not present and not kept is dropped; the
    // turn-start target then takes what is left. Present is the target's own present byte, not
    // whether its kind still counts it as standing on the field.
    struct Case {
        const char* name;
        uint8_t present;
        uint32_t removed;
        bool presentByKind;
        uint8_t keep;
        bool kept;
    };
    // The fourth and sixth rows set the two ideas of presence against each other. A target that
    // its kind counts as standing is still dropped when its present byte is 0, and one with
    // removed at 3 is still kept when that byte is 1.
    const Case cases[] = {
        {"present", 1, 0, false, 0, true},
        {"absent", 0, 0, false, 0, false},
        {"absent, kept by the flag", 0, 0, false, 1, true},
        {"absent, though its kind counts it as standing", 0, 0, true, 0, false},
        {"absent and counted standing, kept by the flag", 0, 0, true, 1, true},
        {"present byte set while waiting off the map", 1, 3, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestUnit targetUnit;
        targetUnit.active = c.present;
        targetUnit.removed = c.removed;
        targetUnit.presentByKind = c.presentByKind;
        TestUnit unit;
        unit.target = &targetUnit;
        unit.keepTarget = c.keep;
        unit.SaveTurnStartState();
        EXPECT_EQ(unit.target, c.kept ? &targetUnit : nullptr);
        EXPECT_EQ(unit.turnStartTarget, c.kept ? &targetUnit : nullptr);
    }
}

namespace {
// A flat 200 m square map as the current battle's.
struct MapBattle {
    MapBattle()
    {
        // The 10 by 10 cells are 20 m wide each, which gives the 200 m that the edge tests below
        // rely on.
        battle.SetBattlefield(BuildMap(10, 10, CellSource()).release());
        gBattle = &battle;
    }
    // A unit declared after the MapBattle is destroyed before it, so gBattle is still valid while
    // such a unit is torn down. Keep that order of declaration in the tests.
    ~MapBattle() { gBattle = nullptr; }
    Battle battle;
};
} // namespace

// A unit put out of the fight loses its point of area fire, unless it is a spotter whose fire
// call is not idle (pending or running): that fire goes on without it.
TEST(UnitLifecycle, OnlyASpotterWithACallUnderWayKeepsItsAreaTargetWhenPutOutOfTheFight)
{
    struct Row {
        const char* name;
        bool spotter;
        uint8_t callIdle, callActive;
        uint8_t keeps;
    };
    // The numbers are call idle, call active and the expected area target. A spotter keeps its
    // target if idle is 0 or active is 1, so the third row, with both at 1, keeps it. Only idle 1
    // with active 0 loses it.
    const Row rows[] = {
        {"spotter, call idle", true, 1, 0, 0},
        {"spotter, call pending", true, 0, 0, 1},
        {"spotter, call idle and active", true, 1, 1, 1},
        {"spotter, call running", true, 0, 1, 1},
        {"not a spotter, call idle", false, 1, 0, 0},
        {"not a spotter, call running", false, 0, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestUnit unit;
        unit.active = 1;
        unit.men = 4;
        unit.artillerySpotter = row.spotter;
        unit.areaTarget = 1;
        unit.spotterCallIdle = row.callIdle;
        unit.spotterCallActive = row.callActive;
        unit.Deactivate();
        EXPECT_EQ(unit.active, 0);
        EXPECT_EQ(unit.areaTarget, row.keeps);
    }
}

TEST(UnitLifecycle, UnitOffTheLeftEdgeComesOnTenToSixtyMetresIn)
{
    MapBattle world;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SeedRandom(seed);
        TestUnit unit;
        unit.active = 1;
        unit.x = -5;
        unit.y = 100;
        // Every place is accepted, so the range below is that of the entry distance itself and not
        // the result of a search for free ground. The distance is random, from 10 up to but not
        // including 60, and y must stay as it was.
        unit.canEnter = [](float, float) { return true; };
        EXPECT_TRUE(unit.BringOntoMap());
        EXPECT_GE(unit.x, 10.0f);
        EXPECT_LT(unit.x, 60.0f);
        EXPECT_EQ(unit.y, 100.0f);
    }
}

TEST(UnitLifecycle, BringOntoMapSearchesAtMostAThousandPlaces)
{
    MapBattle world;
    TestUnit unit;
    unit.active = 1;
    // The unit starts 50 m beyond the right edge. As every place is refused the call must give up
    // and return false, yet it still leaves x inside the map.
    unit.x = 250;
    unit.y = 100;
    unit.canEnter = [](float, float) { return false; };
    EXPECT_FALSE(unit.BringOntoMap());
    // enterAsked counts the questions put to canEnter. The bound leaves room for two more besides
    // the thousand places of the search.
    EXPECT_LE(unit.enterAsked, 1002);
    EXPECT_GE(unit.x, 0.0f);
    EXPECT_LT(unit.x, 200.0f);

    // None of the next three units is active. Off the map that makes the call fail, unless the
    // unit is marked as removed; a unit that already stands on the map succeeds all the same.
    TestUnit absent;
    absent.x = -5;
    EXPECT_FALSE(absent.BringOntoMap());
    TestUnit removed;
    removed.removed = 1;
    removed.x = -5;
    EXPECT_TRUE(removed.BringOntoMap());
    TestUnit onMap;
    onMap.x = 50;
    onMap.y = 50;
    EXPECT_TRUE(onMap.BringOntoMap());
}

TEST(UnitLifecycle, RemovedUnitLeavesTheSelectionAndItsAttackers)
{
    Battle battle;
    gBattle = &battle;
    auto* unit = new TestUnit;
    auto* attacker = new TestUnit;
    auto* plane = new TestUnit(Unit::kAircraft);
    battle.AddUnit(unit);
    battle.AddUnit(attacker);
    battle.AddUnit(plane);
    attacker->target = attacker->turnStartTarget = unit;
    plane->target = plane->turnStartTarget = unit;
    battle.SelectUnit(unit);
    unit->casualties = 3;
    unit->waypointCount = 4;
    unit->RemoveFromBattle();
    // Removal marks the unit and does not delete it, so its fields can still be read. The
    // casualties stay for the record while the path is emptied.
    EXPECT_EQ(unit->removed, 1u);
    EXPECT_EQ(unit->casualties, 3);
    EXPECT_EQ(unit->waypointCount, 0);
    EXPECT_EQ(battle.selectedUnit, nullptr);
    EXPECT_EQ(attacker->target, nullptr);
    EXPECT_EQ(attacker->turnStartTarget, nullptr);
    EXPECT_EQ(attacker->pendingChange, 1);
    // Removal takes the target away from aircraft too, unlike DetachFromAttackers with both
    // arguments false, tested further down.
    EXPECT_EQ(plane->target, nullptr);
    gBattle = nullptr;
}

TEST(UnitLifecycle, ResetStateClearsTheBattleState)
{
    TestUnit other;
    TestUnit unit;
    unit.timeStamp = 5;
    unit.target = &other;
    unit.stress = 300;
    unit.casualties = 2;
    unit.spottedLevel = 4;
    unit.members[1].state = 9;
    unit.ResetState();
    EXPECT_EQ(unit.timeStamp, 999999u);
    EXPECT_EQ(unit.target, nullptr);
    EXPECT_EQ(unit.stress, 0.0f);
    EXPECT_EQ(unit.spottedLevel, 0);
    EXPECT_EQ(unit.members[1].state, 2u);
    // The test never sets recordedCasualties. The 2 comes from casualties, so the reset carries
    // the losses over into the record.
    EXPECT_EQ(unit.recordedCasualties, 2);
}

TEST(UnitLifecycle, AircraftKeepTheirTargetUnlessTheCallerSaysOtherwise)
{
    Battle battle;
    gBattle = &battle;
    auto* unit = new TestUnit;
    auto* plane = new TestUnit(Unit::kAircraft);
    auto* gun = new TestUnit;
    for (TestUnit* u : {unit, plane, gun})
        battle.AddUnit(u);
    plane->target = plane->turnStartTarget = unit;
    gun->target = unit;
    gun->orderedTarget = unit;
    // The call is made on the target, not on its attackers, so it has to find them through the
    // battle; that is why all three units were added. The plane keeps its current target but still
    // loses the turn-start one, and it is not marked as changed.
    unit->DetachFromAttackers(false, false);
    EXPECT_EQ(plane->target, unit);
    EXPECT_EQ(plane->turnStartTarget, nullptr);
    EXPECT_EQ(plane->pendingChange, 0);
    EXPECT_EQ(gun->target, nullptr);
    // The order stands; only the engagement ends.
    EXPECT_EQ(gun->orderedTarget, unit);
    gBattle = nullptr;
}

TEST(UnitLifecycle, BringOntoMapSpreadsOutUnitsOfAnOperationsLaterBattles)
{
    struct Case {
        const char* name;
        int32_t battleNumber; // 0: no operation
        int32_t setupField;
        bool faced;
        bool stopped;
    };
    // Only battles after the first change anything: number 1 behaves like no operation at all.
    // From number 2 on the unit is stopped, and it is also turned towards the middle of the map if
    // setupField is 0.
    const Case cases[] = {
        {"single battle", 0, 0, false, false},
        {"operation's first battle", 1, 0, false, false},
        {"later battle, free set-up", 2, 0, true, true},
        {"later battle, fixed set-up", 2, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapBattle world;
        Operation operation;
        operation.currentTurn = c.battleNumber;
        operation.setupField = c.setupField;
        gOperation = c.battleNumber > 0 ? &operation : nullptr;
        TestUnit unit;
        unit.active = 1;
        unit.x = 40;
        unit.y = 60;
        unit.facing = 7.0f;
        unit.speed = 2.0f;
        unit.canEnter = [](float, float) { return true; };
        EXPECT_TRUE(unit.BringOntoMap());
        // The expected heading is worked out from the position after the call, because the unit
        // may have been moved away from (40, 60). The point (100, 100) is the centre of the map.
        if (c.faced)
            EXPECT_FLOAT_EQ(unit.facing, HeadingDegrees(100.0f - unit.x, 100.0f - unit.y));
        else
            EXPECT_FLOAT_EQ(unit.facing, 7.0f);
        EXPECT_EQ(unit.speed, c.stopped ? 0.0f : 2.0f);
        // The operation dies at the end of this pass, so the global must not go on pointing to it.
        gOperation = nullptr;
    }
}

TEST(UnitLifecycle, AUnitBroughtInFromOffTheMapStops)
{
    MapBattle world;
    TestUnit unit;
    unit.active = 1;
    // No operation is installed here, so the stop cannot be the one given in an operation's later
    // battles. It comes from the unit starting off the map.
    unit.x = -5;
    unit.y = 100;
    unit.speed = 3.0f;
    unit.turnSpeed = 1.0f;
    unit.canEnter = [](float, float) { return true; };
    ASSERT_TRUE(unit.BringOntoMap());
    EXPECT_EQ(unit.speed, 0.0f);
    EXPECT_EQ(unit.turnSpeed, 0.0f);
}

/*
 * Checks what happens to a unit as time runs: the single step of UpdateTick, the start of the
 * action phase, movement over several steps at once, and the settling passes. The numbers rest on
 * a step of 0.025 s, so 40 steps make a second and 2400 a minute. Each test creates a BattleMap
 * before its units and then counts the snapshots a unit takes, because a step should record the
 * unit only when something about it has changed.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "units/BattleMapFixture.h"
#include "units/TestUnit.h"

namespace {

// Puts the unit in play at (100, 100) and returns the same unit, so a test can set one more field
// in the same statement. A field set that way comes after the position, which is how a test
// overrides x.
TestUnit& OnMap(TestUnit& unit)
{
    unit.active = 1;
    unit.x = unit.y = 100.0f;
    return unit;
}

TEST(UnitStepTest, DelayRunsDownToZeroNotBelow)
{
    BattleMap field;
    TestUnit unit;
    // 0.02 s is less than one step, so a plain subtraction would leave -0.005.
    OnMap(unit).commandDelay = 0.02f;
    unit.UpdateTick();
    EXPECT_EQ(unit.commandDelay, 0.0f);
    unit.commandDelay = 1.0f;
    unit.UpdateTick();
    EXPECT_FLOAT_EQ(unit.commandDelay, 0.975f);
}

TEST(UnitStepTest, FacingIsWrappedIntoOneTurn)
{
    BattleMap field;
    struct Case {
        float facing, turn, expected;
    };
    // One step adds the turn once and then wraps: -20 - 10 = -30 becomes 330, 720 + 5 loses two
    // whole turns and becomes 5, and 359 + 1 = 360 becomes 0, so the range includes 0 but not 360.
    const Case cases[] = {
        {-20.0f, -10.0f, 330.0f}, {720.0f, 5.0f, 5.0f}, {359.0f, 1.0f, 0.0f}, {10.0f, 0.0f, 10.0f}};
    for (const Case& c : cases) {
        TestUnit unit;
        OnMap(unit).facing = c.facing;
        unit.turnSpeed = c.turn;
        unit.UpdateTick();
        EXPECT_FLOAT_EQ(unit.facing, c.expected) << c.facing << " + " << c.turn;
    }
}

TEST(UnitStepTest, SnapshotOnlyOnChange)
{
    BattleMap field;
    TestUnit unit;
    OnMap(unit).soundTimer = 1000;
    unit.UpdateTick();
    EXPECT_EQ(unit.snapshots, 0);
    // The pending change causes one snapshot and is cleared by the same step; otherwise the step
    // after it would take a second one.
    unit.pendingChange = 1;
    unit.UpdateTick();
    EXPECT_EQ(unit.snapshots, 1);
    EXPECT_EQ(unit.pendingChange, 0);
    unit.UpdateTick();
    EXPECT_EQ(unit.snapshots, 1);
    // The step counter moves on in steps that record nothing, too.
    EXPECT_EQ(unit.lastStep, 3u);
}

TEST(UnitStepTest, StressStopsAStopAtContactOrder)
{
    BattleMap field;
    TestUnit unit;
    OnMap(unit).soundTimer = 1000;
    unit.waypointCount = 2;
    unit.waypoints[0].orderType = 3;
    unit.waypoints[1].hide = 1;
    unit.UpdateTick();
    EXPECT_EQ(unit.waypointCount, 2);
    // The order is dropped as soon as there is any stress to react to; without stress the step
    // before left both waypoints alone. The unit then takes over the hide flag of its last
    // waypoint, although it never gets there, and the stop is recorded once.
    unit.stress = 1.0f;
    unit.UpdateTick();
    EXPECT_EQ(unit.waypointCount, 0);
    EXPECT_EQ(unit.hide, 1);
    EXPECT_EQ(unit.snapshots, 1);
}

TEST(UnitStepTest, WaitingInfantryComesOnAtItsSecondWaypoint)
{
    BattleMap field;
    TestUnit unit(Unit::kInfantry);
    unit.active = 1;
    // This value of removed marks a unit still waiting to come on. It stands at x = -50 without
    // being taken off as a unit that has left the map.
    unit.removed = 3;
    unit.x = -50.0f;
    unit.commandDelay = 1.0f;
    unit.waypointCount = 2;
    unit.waypoints[1].x = 40.0f;
    unit.waypoints[1].y = 60.0f;
    // 39 steps take 0.975 s off the delay of one second, so the unit must still be waiting.
    for (int step = 0; step < 39; ++step)
        unit.UpdateTick();
    EXPECT_EQ(unit.removed, 3u);
    // Forty steps of 0.025 s in single precision leave a sliver of the second: one step more.
    unit.UpdateTick();
    unit.UpdateTick();
    // On arrival the unit stands at waypoints[1], the waypoint list is emptied, the aim starts at
    // 15 s and the whole change is recorded as one snapshot.
    EXPECT_EQ(unit.removed, 0u);
    EXPECT_EQ(unit.x, 40.0f);
    EXPECT_EQ(unit.y, 60.0f);
    EXPECT_EQ(unit.aimTime, 15.0f);
    EXPECT_EQ(unit.waypointCount, 0);
    EXPECT_EQ(unit.snapshots, 1);
}

TEST(UnitStepTest, LeavingTheMapRemovesAllButAircraft)
{
    BattleMap field;
    TestUnit walker;
    // One unit short of the map's edge is enough: x = -1 takes the walker off, while the aircraft
    // at the same place stays.
    OnMap(walker).x = -1.0f;
    walker.UpdateTick();
    TestUnit aircraft(Unit::kAircraft);
    OnMap(aircraft).x = -1.0f;
    aircraft.UpdateTick();
    EXPECT_EQ(walker.removed, 1u);
    EXPECT_EQ(aircraft.removed, 0u);
}

TEST(UnitStepTest, BeginningThePhaseResetsTheCounters)
{
    BattleMap field;
    SeedRandom(7);
    TestUnit unit;
    // Two pauses turn into about twenty seconds of command delay, so each is worth about ten. The
    // count is cleared once it has been turned into delay, or the same pauses would be charged
    // again next phase.
    OnMap(unit).pauseCount = 2;
    unit.retryCounter = 0;
    unit.lastStep = 99;
    unit.hide = 1;
    unit.BeginActionPhase();
    EXPECT_EQ(unit.retryCounter, 5);
    EXPECT_EQ(unit.routeFailureMark, -9999);
    EXPECT_EQ(unit.lastStep, 0u);
    // The hide flag is copied as the state at the start of the turn; the flag itself was set to 1
    // above.
    EXPECT_EQ(unit.turnStartHide, 1);
    EXPECT_EQ(unit.pauseCount, 0);
    // Twenty seconds of pauses, give or take two.
    EXPECT_GE(unit.commandDelay, 18.0f);
    EXPECT_LE(unit.commandDelay, 22.0f);
    EXPECT_GE(unit.soundTimer, 120);
    EXPECT_LT(unit.soundTimer, 280);
}

TEST(UnitStepTest, MotionIntegratesStepByStepOverTheStepsSinceTheLast)
{
    BattleMap field;
    TestUnit unit;
    OnMap(unit).facing = 90.0f;
    unit.speed = 0.5f;
    unit.turnSpeed = 1.0f;
    unit.lastStep = 10;
    // The arguments are the step to move up to, the clock's own step and the number of steps since
    // the last call. The first two differ only past the end of the minute.
    unit.AdvanceMotion(11, 11, 1);
    // Moving comes before turning. If the unit turned to 91 degrees first, x would end near
    // 99.991, well outside the tolerance.
    EXPECT_NEAR(unit.x, 100.0f, 1e-4f) << "the first step goes along the facing it started with";
    EXPECT_NEAR(unit.y, 100.5f, 1e-4f);
    EXPECT_EQ(unit.facing, 91.0f);
    unit.AdvanceMotion(14, 14, 3);
    EXPECT_EQ(unit.facing, 94.0f);
    EXPECT_EQ(unit.lastStep, 14u);

    // However the steps are cut into calls, the unit ends at the same point, to the last bit.
    const std::vector<std::vector<int32_t>> cuts = {{14}, {11, 14}, {12, 13, 14}, {11, 12, 13, 14}};
    std::vector<std::array<float, 3>> ends;
    for (const std::vector<int32_t>& cut : cuts) {
        TestUnit other;
        OnMap(other).facing = 90.0f;
        other.speed = 0.5f;
        other.turnSpeed = 1.0f;
        other.lastStep = 10;
        // Holds the step of the previous call, so that the third argument is the true gap, such as
        // 2 when going from 12 to 14.
        int32_t before = 10;
        for (int32_t step : cut) {
            other.AdvanceMotion(step, step, step - before);
            before = step;
        }
        ends.push_back({other.x, other.y, other.facing});
    }
    // Compared exactly, not within a tolerance. Covering several steps in one larger move would
    // round differently and give another end point.
    for (const auto& end : ends)
        EXPECT_EQ(end, (std::array<float, 3>{unit.x, unit.y, unit.facing}));
    // Past the minute's end the capped step still brings the unit up to it, and no further.
    TestUnit late;
    OnMap(late).speed = 1.0f;
    // Two steps are left before 2400, so at speed 1 the unit goes from 100 to 102 even though
    // seven steps have passed on the clock.
    late.lastStep = 2398;
    late.AdvanceMotion(2400, 2405, 7);
    EXPECT_NEAR(late.x, 102.0f, 1e-4f);
    late.AdvanceMotion(2400, 2410, 5);
    EXPECT_NEAR(late.x, 102.0f, 1e-4f);
    // lastStep follows the clock and not the cap. The second call therefore starts beyond 2400 and
    // has no step left to move.
    EXPECT_EQ(late.lastStep, 2410u);
}
} // namespace

namespace {

TEST(UnitStepTest, PhaseStartRecordStandsBeforeStepZero)
{
    BattleMap field;
    field.battle.stepClock = 0;
    TestUnit unit;
    OnMap(unit);
    // The count before the call is also the index of the record it appends.
    const int before = field.battle.EventList().Count();
    unit.BeginActionPhase();
    ASSERT_EQ(field.battle.EventList().Count(), before + 1);
    auto* record = static_cast<BattleEvent*>(field.battle.EventList().GetAt(before));
    // The clock stands at 0, yet the record is due at -1, so that it sorts ahead of whatever
    // happens in step 0.
    EXPECT_EQ(record->dueStep, -1);
    EXPECT_EQ(record->snapshot.presence, 0u);
}
} // namespace

namespace {

TEST(UnitStepTest, SettlingDropsAGoneTargetAndRecordsOnTheLastPass)
{
    BattleMap field;
    TestUnit unit;
    OnMap(unit);
    TestUnit gone;
    gone.active = 0;
    unit.target = &gone;
    // A pass with argument 1 is not the last. It drops the target that is no longer active but
    // takes no snapshot for that alone.
    unit.SettleTick(1);
    EXPECT_EQ(unit.target, nullptr);
    EXPECT_EQ(unit.snapshots, 0);
    // Argument 0 marks the last pass, which records the unit even though no change is pending.
    unit.SettleTick(0);
    EXPECT_EQ(unit.snapshots, 1);
    // A pending change is recorded in an earlier pass as well, and is cleared by it.
    unit.pendingChange = 1;
    unit.SettleTick(1);
    EXPECT_EQ(unit.snapshots, 2);
    EXPECT_EQ(unit.pendingChange, 0);
}
} // namespace

/*
 * Checks the editing of a unit's path and the command delay that follows from it. IssueOrder adds
 * waypoints, other calls remove or move them, and ComputeCommandDelay turns the orders, the stress
 * and the delay carried from the turn's start into seconds. Much depends on whether a waypoint was
 * plotted this turn or earlier: the last argument of IssueOrder says which, and earlier ones cost
 * no new delay and are harder to change. The battle's selected waypoint and the unit panel have to
 * follow the edits.
 */
#include <algorithm>

#include "battle/InstalledShell.h"
#include "framework/Random.h"
#include "units/UnitRulesFixture.h"

// Its own names, apart from those of the test files compiled with it.
namespace unit_orders_test {

namespace {
constexpr int32_t kMoveCode = 20;
// IssueOrder takes an order code, but the waypoint stores an order type. Code 20 is stored as type
// 4.
constexpr int32_t kMoveType = 4;
constexpr int32_t kHaltCode = 37;
constexpr int32_t kUsInfantryForce = 0;
} // namespace

// Counts the battle's requests to bring the unit panel up to date.
class PanelWatch : public InstalledShell {
  public:
    void UpdatePanel() override { ++updates; }
    int updates = 0;
};

class UnitOrdersTest : public UnitRulesTest {
  protected:
    // A quality-0 rifle team in contact with a headquarters that adds nothing: command level 0.
    TestUnit* LevelZeroTeam()
    {
        TestUnit* hq = Add(Unit::kInfantry, 0, 10, 10);
        hq->stress = 400.0f; // broken: it leads nobody
        TestUnit* team = Add(Unit::kInfantry, 0, 20, 20);
        team->forceIndex = kUsInfantryForce;
        team->quality = 0;
        // The link is set by hand and not by a search, so the team stays in contact with a
        // headquarters that leads nobody.
        team->headquarters = hq;
        return team;
    }
};

TEST_F(UnitOrdersTest, AFiftyFirstOrderOverwritesTheFiftieth)
{
    TestUnit* unit = Add(Unit::kInfantry, 0, 20, 20);
    // The x values run from 1 to 50, so each waypoint can be told by its place: index 48 holds 49.
    for (int i = 0; i < 50; ++i)
        unit->IssueOrder(static_cast<float>(i + 1), 30.0f, kMoveCode, nullptr, true, false, false, true);
    ASSERT_EQ(unit->waypointCount, 50);
    unit->IssueOrder(150.0f, 160.0f, kMoveCode, nullptr, true, false, false, true);
    EXPECT_EQ(unit->waypointCount, 50);
    EXPECT_FLOAT_EQ(unit->waypoints[49].x, 150.0f);
    EXPECT_FLOAT_EQ(unit->waypoints[49].y, 160.0f);
    // The waypoint before the last still holds the 49th order, so the new order replaced the last
    // entry and nothing was shifted down.
    EXPECT_FLOAT_EQ(unit->waypoints[48].x, 49.0f);
    // For these moves plotted this turn, plotState 3 marks the end of the path and 2 a waypoint
    // before it.
    EXPECT_EQ(unit->waypoints[49].plotState, 3);
    EXPECT_EQ(unit->waypoints[48].plotState, 2);
    EXPECT_EQ(unit->RemainingWaypointsFor(kMoveCode), 0);
}

TEST_F(UnitOrdersTest, AHaltPointOnAnEmptyPathCopiesTheUnitsHideAndFloor)
{
    TestUnit* unit = Add(Unit::kInfantry, 0, 20, 20);
    unit->hide = 1;
    unit->heightAboveGround = 1.0f;
    unit->IssueOrder(40.0f, 50.0f, kHaltCode, nullptr, true, false, false, true);
    ASSERT_EQ(unit->waypointCount, 1);
    EXPECT_EQ(unit->waypoints[0].orderType, Unit::kHaltOrderType);
    EXPECT_EQ(unit->waypoints[0].plotState, 1);
    EXPECT_EQ(unit->waypoints[0].hide, 1);
    EXPECT_EQ(unit->waypoints[0].upperFloor, 1);
    // The hide order passes to the waypoint and is cleared on the unit. The floor is taken from
    // the height, where 1.0 gives upperFloor 1.
    EXPECT_EQ(unit->hide, 0);
}

TEST_F(UnitOrdersTest, AnImmobileUnitOnlyRetakesItsAnchors)
{
    TestUnit* unit = Add(Unit::kVehicle, 0, 20, 20);
    unit->waypointCount = 1;
    // The waypoint is written directly, so the turn-start copy does not have it yet. Finding 33
    // there afterwards shows that the refused order still copied the path.
    unit->waypoints[0].x = 33.0f;
    unit->immobilised = 1;
    unit->IssueOrder(90.0f, 90.0f, kMoveCode, nullptr, true, false, false, true);
    EXPECT_EQ(unit->waypointCount, 1);
    EXPECT_FLOAT_EQ(unit->turnStartWaypoints[0].x, 33.0f);
}

TEST_F(UnitOrdersTest, AnEarlierInnerWaypointCannotBeRemoved)
{
    TestUnit* unit = Add(Unit::kInfantry, 0, 20, 20);
    for (int i = 0; i < 3; ++i)
        unit->IssueOrder(30.0f + i, 30.0f, kMoveCode, nullptr, true, false, false, true);
    // Makes the three waypoints count as plotted in an earlier turn. Index 1 is neither the first
    // nor the last of them, and such a waypoint must stay.
    unit->ClearNewOrderMarks();
    unit->RemoveWaypointAt(1);
    EXPECT_EQ(unit->waypointCount, 3);
}

TEST_F(UnitOrdersTest, ALevelZeroUnitWaitsSixtyFiveSecondsForOneNewMove)
{
    TestUnit* team = LevelZeroTeam();
    team->IssueOrder(100.0f, 100.0f, kMoveCode, nullptr, true, false, true, true);
    ASSERT_EQ(team->waypoints[0].orderType, kMoveType);
    EXPECT_NEAR(team->commandDelay, 65.0f, 0.01f);
}

TEST_F(UnitOrdersTest, AnEarlierFirstOrderCostsOnlyTheCarriedDelay)
{
    TestUnit* team = LevelZeroTeam();
    team->IssueOrder(100.0f, 100.0f, kMoveCode, nullptr, true, false, false, false);
    // The order was issued as an earlier one and adds nothing of its own, so the result is just
    // the 12 seconds carried over.
    team->turnStartDelay = 12.0f;
    team->ComputeCommandDelay(false, false);
    EXPECT_FLOAT_EQ(team->commandDelay, 12.0f);
}

TEST_F(UnitOrdersTest, ADelayAboveTheCapIsCappedBeforeTheCarriedDelayIsAdded)
{
    TestUnit* team = LevelZeroTeam();
    team->IssueOrder(100.0f, 100.0f, kMoveCode, nullptr, true, false, false, true);
    // 65 seconds times (1 + 2.8461538) is 250 before the cap.
    team->stress = 284.61538f;
    team->turnStartDelay = 7.0f;
    team->ComputeCommandDelay(false, false);
    // The 250 seconds are cut to 180 first and the carried 7 are added after that, which gives
    // 187. In the other order the sum of 257 would be cut to 180 and the carried delay would be
    // lost.
    EXPECT_FLOAT_EQ(team->commandDelay, 187.0f);
}

TEST_F(UnitOrdersTest, AnEarlierWaypointMovesNoFurtherThanItsRadius)
{
    // Units of side byte 1 are the local player's at local side 0.
    TestUnit* unit = Add(Unit::kInfantry, 1, 20, 20);
    unit->quality = 3;
    unit->IssueOrder(50.0f, 50.0f, kMoveCode, nullptr, true, false, false, false);
    ASSERT_EQ(unit->waypoints[0].plotState, 1);
    // Copies the path to the turn-start waypoints, so that (50, 50) is on record as the place
    // where the turn began.
    unit->RetakeTurnStartAnchors();
    EXPECT_FLOAT_EQ(unit->WaypointMoveRadius(), 25.0f);
    // The move asks for 100 m along x but the radius at quality 3 is 25 m, so the waypoint stops
    // at 50 + 25 = 75. It keeps to the direction asked for, hence y stays at 50.
    unit->MoveWaypointTo(0, 150.0f, 50.0f);
    EXPECT_NEAR(unit->waypoints[0].x, 75.0f, 0.01f);
    EXPECT_NEAR(unit->waypoints[0].y, 50.0f, 0.01f);
    // A waypoint plotted this turn goes where it is put.
    unit->IssueOrder(60.0f, 60.0f, kMoveCode, nullptr, true, false, false, true);
    // Index 1 is the new waypoint. It is moved by 100 m and 110 m, far beyond the 25 m radius, and
    // still arrives.
    unit->MoveWaypointTo(1, 160.0f, 170.0f);
    EXPECT_FLOAT_EQ(unit->waypoints[1].x, 160.0f);
    EXPECT_FLOAT_EQ(unit->waypoints[1].y, 170.0f);
}

TEST_F(UnitOrdersTest, RemovingTheLastWaypointMarksTheNewLastAndClearsAnEmptyPath)
{
    TestUnit* unit = Add(Unit::kInfantry, 0, 20, 20);
    unit->IssueOrder(30.0f, 30.0f, kMoveCode, nullptr, true, false, false, true);
    unit->IssueOrder(40.0f, 40.0f, kMoveCode, nullptr, true, false, false, true);
    EXPECT_EQ(unit->waypoints[0].plotState, 2);
    // The selected index belongs to the battle but points into this path, so it has to follow each
    // removal: from 1 to 0, then to -1 when no waypoint is left.
    battle_->selectedIndex = 1;
    unit->RemoveLastWaypoint();
    EXPECT_EQ(unit->waypointCount, 1);
    EXPECT_EQ(unit->waypoints[0].plotState, 3);
    EXPECT_EQ(battle_->selectedIndex, 0);
    // Speed and delay are given values that only make sense with a path, to show that removing the
    // last waypoint clears them as well.
    unit->speed = 0.5f;
    unit->commandDelay = 30.0f;
    unit->RemoveLastWaypoint();
    EXPECT_EQ(unit->waypointCount, 0);
    EXPECT_FLOAT_EQ(unit->speed, 0.0f);
    EXPECT_FLOAT_EQ(unit->commandDelay, 0.0f);
    EXPECT_EQ(battle_->selectedIndex, -1);
}

// The panel shows the delay, so each edit of the path that changes it brings the panel up to date.
TEST_F(UnitOrdersTest, EditingThePathBringsThePanelUpToDate)
{
    // Units of side byte 1 are the local player's at local side 0.
    TestUnit* unit = Add(Unit::kInfantry, 1, 20, 20);
    unit->IssueOrder(30.0f, 30.0f, kMoveCode, nullptr, true, false, false, true);
    unit->IssueOrder(40.0f, 40.0f, kMoveCode, nullptr, true, false, false, true);
    unit->IssueOrder(50.0f, 50.0f, kMoveCode, nullptr, true, false, false, true);

    // Created after the three orders, so the count starts at 0 with the path already plotted.
    PanelWatch panel;
    unit->ComputeCommandDelay(false, false);
    EXPECT_EQ(panel.updates, 1);
    unit->RemoveLastWaypoint();
    // The edits must bring at least one more update each. Only the plain ComputeCommandDelay call
    // above is held to exactly one.
    EXPECT_GE(panel.updates, 2);
    const int afterRemove = panel.updates;
    unit->MoveWaypointTo(1, 45.0f, 45.0f);
    EXPECT_GT(panel.updates, afterRemove);
    const int afterMove = panel.updates;
    unit->ClearWaypoints();
    EXPECT_GT(panel.updates, afterMove);
}

TEST_F(UnitOrdersTest, TheDelayRollSpansFortyTimesTheQualityMultiple)
{
    // Quality 2: m = 4, 0..160; quality 5: m = 7, 0..280.
    const struct {
        int32_t quality;
        int32_t top;
    } cases[] = {{2, 160}, {5, 280}};
    for (const auto& c : cases) {
        TestUnit* unit = Add(Unit::kInfantry, 0, 20, 20);
        unit->quality = c.quality;
        // The expected top holds only if the level the unit reports is the quality set here, with
        // nothing added or taken off.
        ASSERT_EQ(unit->GetQualityLevel(), c.quality);
        SeedRandom(5);
        int32_t highest = 0;
        for (int i = 0; i < 2000; ++i) {
            unit->RollDelay();
            highest = std::max<int32_t>(highest, unit->reactionCountdown);
        }
        EXPECT_LE(highest, c.top) << "quality " << c.quality;
        // The upper bound alone would also pass for a roll that spans too little, so 2000 rolls
        // must come within 10 of the top as well. The fixed seed makes the outcome repeatable.
        EXPECT_GE(highest, c.top - 10) << "quality " << c.quality;
    }
}

} // namespace unit_orders_test

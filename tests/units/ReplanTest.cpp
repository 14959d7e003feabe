#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "opponent/MovePlanning.h"
#include "opponent/RouteSearch.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/BattleMapFixture.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"

namespace {

// Records the facing of each move-speed question.
class WalledUnit : public TestUnit {
  public:
    float GetMoveSpeed(float*) override
    {
        facingsAsked.insert(facing);
        // Open only within 0.3 m of where it stands.
        return std::hypot(x - homeX, y - homeY) < 0.3f ? 1.0f : 0.0f;
    }
    float homeX = 100.0f, homeY = 100.0f;
    std::set<float> facingsAsked;
};

TEST(ReplanTest, WalledInUnitTriesFortyFourHeadingsAndStays)
{
    BattleMap field;
    WalledUnit unit;
    unit.active = 1;
    unit.x = unit.y = 100.0f;
    unit.facing = 10.0f;
    unit.waypointCount = 1;
    unit.waypoints[0].x = 150.0f;
    EXPECT_FALSE(unit.ReplanBlockedRoute(true, false, false));
    EXPECT_EQ(unit.facingsAsked.size(), 44u);
    EXPECT_EQ(*unit.facingsAsked.rbegin(), 10.0f + 172.5f);
    EXPECT_EQ(*unit.facingsAsked.begin(), 10.0f - 172.5f);
    EXPECT_EQ(unit.x, 100.0f);
    EXPECT_EQ(unit.y, 100.0f);
    EXPECT_EQ(unit.facing, 10.0f);
    EXPECT_EQ(unit.waypoints[0].x, 150.0f);
    unit.facingsAsked.clear();
    EXPECT_FALSE(unit.ReplanBlockedRoute(true, true, false));
    EXPECT_EQ(unit.facingsAsked.size(), 22u);
}

TEST(ReplanTest, EscapeLineBecomesTheFirstWaypoint)
{
    BattleMap field;
    TestUnit unit;
    unit.active = 1;
    unit.x = unit.y = 100.0f;
    unit.facing = 0.0f;
    // Blocked straight ahead (x above 101), open elsewhere.
    unit.moveSpeedAt = [](float px, float) { return px > 101.0f ? 0.0f : 1.0f; };
    unit.waypointCount = 1;
    unit.waypoints[0].x = 150.0f;
    unit.waypoints[0].y = 100.0f;
    EXPECT_TRUE(unit.ReplanBlockedRoute(true, false, false));
    EXPECT_EQ(unit.waypointCount, 2);
    EXPECT_EQ(unit.waypoints[1].x, 150.0f);
    EXPECT_LE(unit.waypoints[0].x, 101.5f);
    EXPECT_NEAR(std::hypot(unit.waypoints[0].x - 100.0f, unit.waypoints[0].y - 100.0f), 15.0f, 1e-3f);
    EXPECT_EQ(unit.x, 100.0f);
}

TEST(ReplanTest, SpentAttemptsGoStraightToTheEscape)
{
    BattleMap field;
    WalledUnit unit;
    unit.active = 1;
    unit.x = unit.y = 100.0f;
    unit.waypointCount = 1;
    unit.waypoints[0].x = 150.0f;
    unit.retryCounter = 1;
    unit.ReplanBlockedRoute(false, false, false);
    EXPECT_EQ(unit.facingsAsked.size(), 44u);
    // Within 5 steps of the last replanning the same happens.
    field.battle.stepClock = 100;
    unit.retryCounter = 5;
    unit.routeFailureMark = 97;
    unit.facingsAsked.clear();
    unit.ReplanBlockedRoute(false, false, false);
    EXPECT_EQ(unit.facingsAsked.size(), 44u);
}

// A vehicle walled in where it stands, noting the first point it is asked to move from.
class WalledVehicle : public VehicleUnit {
  public:
    float GetMoveSpeed(float*) override
    {
        if (!asked) {
            askedX = x;
            askedY = y;
            asked = true;
        }
        return x == 100.0f && y == 100.0f ? 1.0f : 0.0f;
    }
    bool asked = false;
    float askedX = 0.0f, askedY = 0.0f;
};

TEST(ReplanTest, AVehicleBackingOutLooksForItsEscapeBehindItsTail)
{
    ASSERT_TRUE(LoadGameDataTables());
    {
        BattleMap field;
        // Order row 10 backs the vehicle; row 4 drives it forward.
        const struct {
            int32_t orderType;
            float probeX;
        } cases[] = {{4, 105.0f}, {10, 95.0f}};
        for (const auto& c : cases) {
            WalledVehicle vehicle;
            vehicle.InitialiseFromType(1, 0, 3, 100.0f, 100.0f, 0.0f);
            vehicle.active = 1;
            vehicle.waypointCount = 1;
            vehicle.waypoints[0] = {150.0f, 100.0f, 0.0f, c.orderType, 0, 0, 0};
            EXPECT_FALSE(vehicle.ReplanBlockedRoute(true, false, false));
            ASSERT_TRUE(vehicle.asked);
            EXPECT_NEAR(vehicle.askedX, c.probeX, 1e-4f) << "order row " << c.orderType;
            EXPECT_NEAR(vehicle.askedY, 100.0f, 1e-4f);
            EXPECT_EQ(vehicle.x, 100.0f);
        }
    }
    FreeGameDataTables();
}

// Fine type closed to every kind of unit.
constexpr int kClosedType = 36;

TEST(ReplanTest, RouteRoundABlockReplacesTheFirstLeg)
{
    BattleMap field;
    TestUnit unit;
    unit.active = 1;
    unit.x = 20.0f;
    unit.y = 100.0f;
    unit.retryCounter = 5;
    // A wall across x = 100 with a gap above y = 160.
    for (float py = 1.0f; py < 160.0f; py += 2.0f)
        for (float px = 97.0f; px < 104.0f; px += 2.0f)
            field.SetType(px, py, kClosedType);
    unit.waypointCount = 2;
    unit.waypoints[0] = {180.0f, 100.0f, 0.0f, 0, 0, 0, 0};
    unit.waypoints[1] = {190.0f, 20.0f, 0.0f, 0, 0, 0, 0};
    EXPECT_TRUE(unit.ReplanBlockedRoute(false, false, false));
    ASSERT_GE(unit.waypointCount, 3);
    bool passesGap = false;
    for (int i = 0; i < unit.waypointCount - 1; ++i)
        passesGap = passesGap || unit.waypoints[i].y >= 160.0f;
    EXPECT_TRUE(passesGap);
    EXPECT_EQ(unit.waypoints[unit.waypointCount - 2].x, 180.0f);
    EXPECT_EQ(unit.waypoints[unit.waypointCount - 1].x, 190.0f);
    EXPECT_EQ(unit.retryCounter, 4);
    // The grids built for the search are let go again.
    EXPECT_EQ(field.map().RouteCostGrid(0), nullptr);
}

// A unit blocked on its first waypoint's own cell is there already: the replanning drops that
// waypoint and the unit heads on for the next, rather than getting the same point back.
TEST(ReplanTest, ABlockedUnitOnItsFirstWaypointsCellGoesOnToTheNext)
{
    BattleMap field;
    TestUnit unit;
    unit.active = 1;
    unit.x = 100.6f;
    unit.y = 100.3f;
    unit.retryCounter = 5;
    unit.waypointCount = 2;
    unit.waypoints[0] = {100.0f, 100.0f, 0.0f, 0, 0, 0, 0};
    unit.waypoints[1] = {180.0f, 100.0f, 0.0f, 0, 0, 0, 0};
    EXPECT_TRUE(unit.ReplanBlockedRoute(false, false, false));
    ASSERT_EQ(unit.waypointCount, 1);
    EXPECT_EQ(unit.waypoints[0].x, 180.0f);
    EXPECT_EQ(unit.waypoints[0].y, 100.0f);
}

// A computer unit sent to a point a metre off, on its own cell, gets no waypoint: it stands.
TEST(ReplanTest, AUnitSentToAPointOnItsOwnCellStands)
{
    BattleMap field;
    TestUnit unit;
    unit.active = 1;
    unit.x = 101.0f;
    unit.y = 101.0f;
    RouteUnitToPoint(unit, 101.9f, 101.4f, false, false, nullptr);
    EXPECT_EQ(unit.waypointCount, 0);
    // Two cells off it is routed there.
    RouteUnitToPoint(unit, 105.0f, 101.0f, false, false, nullptr);
    ASSERT_EQ(unit.waypointCount, 1);
    EXPECT_EQ(unit.waypoints[0].x, 106.0f);
}

TEST(ReplanTest, ReplannedPathIsCutAt51)
{
    BattleMap field(30, 30);
    TestUnit unit;
    unit.active = 1;
    unit.x = unit.y = 20.0f;
    unit.retryCounter = 5;
    // The first waypoint cannot be entered, so the way goes to the last one of its order type.
    unit.canEnter = [](float px, float py) {
        return !(px > 20.0f && px < 30.0f && py > 20.0f && py < 30.0f);
    };
    unit.waypointCount = 40;
    for (int i = 0; i < 40; ++i) {
        unit.waypoints[i].x = i < 3 ? 25.0f + i * 0.1f : 500.0f;
        unit.waypoints[i].y = i < 3 ? 25.0f : 100.0f + i;
        unit.waypoints[i].orderType = i < 3 ? 0 : 1;
    }
    // A zigzag of walls makes the way to (500, 500) bend many times.
    for (int k = 0; k < 14; ++k) {
        const float wx = 60.0f + 30.0f * k;
        for (float py = 1.0f; py < 600.0f; py += 2.0f) {
            const bool gapLow = k % 2 == 0;
            if (gapLow ? py < 40.0f : py > 520.0f)
                continue;
            field.SetType(wx + 1.0f, py, kClosedType);
        }
    }
    unit.waypoints[2] = {500.0f, 500.0f, 0.0f, 0, 0, 0, 0};
    EXPECT_TRUE(unit.ReplanBlockedRoute(false, false, false));
    EXPECT_EQ(unit.waypointCount, 51);
    EXPECT_EQ(unit.waypoints[50].y, 100.0f + 39);
}

TEST(ReplanTest, RouteSearchAnswersNoneWhenTheGoalCannotBeEntered)
{
    BattleMap field;
    TestUnit unit;
    unit.canEnter = [](float px, float py) { return std::hypot(px - 150.0f, py - 150.0f) > 20.0f; };
    RouteRecord route;
    EXPECT_EQ(RouteSearch(field.map(), unit, 20.0f, 20.0f, 150.0f, 150.0f, &route, false), kRouteNone);
    EXPECT_EQ(route.count, 0);
    // Refused before any grid is made.
    EXPECT_EQ(field.map().RouteCostGrid(0), nullptr);
    EXPECT_EQ(RouteSearch(field.map(), unit, 20.0f, 20.0f, 60.0f, 20.0f, &route, false), kRouteFound);
    EXPECT_EQ(route.x[route.count - 1], 60.0f);
    EXPECT_EQ(route.y[route.count - 1], 20.0f);
}
} // namespace

// While it moves, a unit probes the ground 12.5 m (a vehicle 25 m) toward its first waypoint, but
// never more than half way there; it probes only with speed, a path of two waypoints or one that is
// not a halt (row 17), and replanning attempts left.
TEST(ReplanTest, AMovingUnitProbesTheGroundAheadTowardItsFirstWaypoint)
{
    BattleMap field;
    struct Case {
        int32_t kind;
        float speed;
        int8_t retries;
        int waypoints;
        float wx, wy;
        int32_t firstOrder;
        bool asked;
        float probeX, probeY;
        const char* what;
    };
    const Case cases[] = {
        {Unit::kInfantry, 0.05f, 5, 1, 200.0f, 100.0f, 4, true, 112.5f, 100.0f, "12.5 m ahead"},
        {Unit::kInfantry, 0.05f, 5, 1, 110.0f, 100.0f, 4, true, 105.0f, 100.0f,
         "half way to a near waypoint"},
        {Unit::kInfantry, 0.05f, 5, 1, 130.0f, 140.0f, 4, true, 107.5f, 110.0f, "a quarter of 50 m"},
        {Unit::kVehicle, 0.3f, 5, 1, 200.0f, 100.0f, 4, true, 125.0f, 100.0f, "a vehicle 25 m ahead"},
        {Unit::kVehicle, -0.1f, 5, 1, 140.0f, 100.0f, 10, true, 120.0f, 100.0f, "backing, half way"},
        {Unit::kInfantry, 0.05f, 5, 1, 100.0f, 100.0f, 4, true, 100.0f, 100.0f,
         "on its waypoint: where it is"},
        {Unit::kInfantry, 0.05f, 5, 2, 200.0f, 100.0f, 17, true, 112.5f, 100.0f, "a halt and more to come"},
        {Unit::kInfantry, 0.0f, 5, 1, 200.0f, 100.0f, 4, false, 0.0f, 0.0f, "standing"},
        {Unit::kInfantry, 0.05f, 0, 1, 200.0f, 100.0f, 4, false, 0.0f, 0.0f, "no attempts left"},
        {Unit::kInfantry, 0.05f, 5, 1, 200.0f, 100.0f, 17, false, 0.0f, 0.0f, "only a halt"},
        {Unit::kInfantry, 0.05f, 5, 0, 200.0f, 100.0f, 4, false, 0.0f, 0.0f, "no path"},
    };
    for (const Case& c : cases) {
        TestUnit unit(c.kind);
        unit.active = 1;
        unit.x = unit.y = 100.0f;
        unit.speed = c.speed;
        unit.retryCounter = c.retries;
        unit.waypointCount = c.waypoints;
        unit.waypoints[0] = {c.wx, c.wy, 0.0f, c.firstOrder, 0, 0, 0};
        unit.waypoints[1] = {250.0f, 150.0f, 0.0f, 4, 0, 0, 0};
        int asked = 0;
        float askedX = 0.0f, askedY = 0.0f;
        bool probingWhileAsked = false;
        unit.canEnter = [&](float px, float py) {
            if (asked++ == 0) {
                askedX = px;
                askedY = py;
                probingWhileAsked = unit.probing != 0;
            }
            return true;
        };
        unit.ProbeAhead();
        EXPECT_EQ(asked > 0, c.asked) << c.what;
        if (c.asked) {
            EXPECT_EQ(asked, 1) << c.what << ": open ground ahead asks nothing more";
            EXPECT_NEAR(askedX, c.probeX, 1e-4f) << c.what;
            EXPECT_NEAR(askedY, c.probeY, 1e-4f) << c.what;
            EXPECT_EQ(probingWhileAsked, c.kind == Unit::kVehicle) << c.what;
        }
        EXPECT_EQ(unit.probing, 0) << c.what;
        EXPECT_EQ(unit.retryCounter, c.retries) << c.what;
        EXPECT_EQ(unit.waypointCount, c.waypoints) << c.what;
    }
}

// Blocked ahead, with a first waypoint it cannot enter and no way to it: the first replanning
// answers that a later step should try again (its counter down from 5 to 4, then to 1); the probe
// gives the attempt back (2), clears the failure mark and runs the last try at once, which spends
// it (1), finds no way either and gives the path up.
TEST(ReplanTest, AProbeThatMeetsABlockReplansAndOnItsLastTryGivesThePathUp)
{
    BattleMap field;
    field.battle.stepClock = 300;
    TestUnit unit;
    unit.active = 1;
    unit.x = unit.y = 100.0f;
    unit.speed = 0.05f;
    unit.retryCounter = 5;
    unit.routeFailureMark = -9999;
    unit.waypointCount = 1;
    unit.waypoints[0] = {150.0f, 100.0f, 0.0f, 4, 0, 0, 0};
    unit.canEnter = [](float px, float) { return px < 105.0f; };
    unit.ProbeAhead();
    EXPECT_EQ(unit.waypointCount, 0);
    EXPECT_EQ(unit.retryCounter, 1);
    EXPECT_EQ(unit.routeFailureMark, 300);
}

// A vehicle shut in a pen of closed ground, 6 by 8 m round (100, 100), whose east wall runs on
// across the whole map: 9 m behind it (at 91, 100) the ground is open to (30, 100); 9 m ahead
// (at 109, 100) lies the far side of the long wall.
TEST(ReplanTest, OnItsLastTryAVehicleSearchesOnceFromNineMetresOffItsNoseOrTail)
{
    ASSERT_TRUE(LoadGameDataTables());
    {
        const struct {
            int32_t orderType;
            int8_t counter;
            bool answer;
            int8_t counterAfter;
            bool pathKept;
            const char* what;
        } cases[] = {
            // Backing: the search from 9 m behind finds the way at once.
            {10, 5, true, 4, true, "backing, first attempt"},
            // Driving forward: 9 m ahead is cut off too, and the walls leave no escape, so the
            // path stays as it was.
            {4, 5, false, 0, true, "driving, first attempt"},
            // Not the first attempt: no offset start, and the path is given up.
            {10, 4, true, 1, false, "backing, a later attempt"},
        };
        for (const auto& c : cases) {
            BattleMap field;
            for (float px = 94.0f; px < 108.0f; px += 2.0f)
                for (float py = 92.0f; py < 108.0f; py += 2.0f)
                    if (px < 98.0f || py < 96.0f || py >= 104.0f || px >= 104.0f)
                        field.SetType(px + 1.0f, py + 1.0f, kClosedType);
            for (float py = 0.0f; py < 200.0f; py += 2.0f)
                for (float px = 104.0f; px < 108.0f; px += 2.0f)
                    field.SetType(px + 1.0f, py + 1.0f, kClosedType);
            VehicleUnit vehicle;
            vehicle.InitialiseFromType(1, 0, 3, 100.0f, 100.0f, 0.0f);
            vehicle.active = 1;
            vehicle.retryCounter = c.counter;
            vehicle.waypointCount = 1;
            vehicle.waypoints[0] = {30.0f, 100.0f, 0.0f, c.orderType, 0, 0, 0};
            EXPECT_EQ(vehicle.ReplanBlockedRoute(false, false, true), c.answer) << c.what;
            EXPECT_EQ(vehicle.retryCounter, c.counterAfter) << c.what;
            EXPECT_EQ(vehicle.waypointCount > 0, c.pathKept) << c.what;
            if (c.pathKept && vehicle.waypointCount > 0) {
                const Waypoint& last = vehicle.waypoints[vehicle.waypointCount - 1];
                EXPECT_NEAR(last.x, 30.0f, 2.0f) << c.what;
                EXPECT_NEAR(last.y, 100.0f, 2.0f) << c.what;
            }
            EXPECT_EQ(vehicle.x, 100.0f) << c.what;
        }
    }
    FreeGameDataTables();
}

// A vehicle 5 m from the map's west edge, facing it, whose first waypoint lies in closed ground: on
// its first last try the point 9 m off its nose is off the map, so its one pass starts where it
// stands; no way is found, its counter drops to 4 and then to 1, and with no offset pass to repeat
// the path is given up.
TEST(ReplanTest, AVehicleWhoseOffsetStartIsOffTheMapSearchesOnceFromWhereItStands)
{
    ASSERT_TRUE(LoadGameDataTables());
    {
        BattleMap field;
        for (float py = 60.0f; py < 80.0f; py += 2.0f)
            for (float px = 40.0f; px < 60.0f; px += 2.0f)
                field.SetType(px + 1.0f, py + 1.0f, kClosedType);
        VehicleUnit vehicle;
        vehicle.InitialiseFromType(1, 0, 3, 5.0f, 100.0f, 180.0f);
        vehicle.active = 1;
        vehicle.retryCounter = 5;
        vehicle.waypointCount = 1;
        vehicle.waypoints[0] = {51.0f, 71.0f, 0.0f, 4, 0, 0, 0};
        EXPECT_TRUE(vehicle.ReplanBlockedRoute(false, false, true));
        EXPECT_EQ(vehicle.retryCounter, 1);
        EXPECT_EQ(vehicle.waypointCount, 0);
        EXPECT_EQ(vehicle.x, 5.0f);
    }
    FreeGameDataTables();
}

TEST(ReplanTest, SetStanceAllSparesOnlyALeadingFigureInTheMiddleOfAThrow)
{
    // Stances 8 and 9 are a figure's throws; the infantry's timer runs while the throw lasts.
    const struct {
        bool infantry;
        uint32_t first;
        float timer;
        bool firstKept;
    } cases[] = {
        {true, 8, 1.5f, true},  {true, 9, 0.4f, true},   {true, 9, 0.0f, false},
        {true, 3, 1.5f, false}, {false, 9, 0.0f, false}, {false, 8, 0.0f, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Unit> unit;
        if (c.infantry) {
            auto infantry = std::make_unique<InfantryUnit>();
            infantry->aimTimer = c.timer;
            unit = std::move(infantry);
        } else {
            unit = std::make_unique<TestUnit>();
        }
        unit->members[0].state = c.first;
        unit->members[1].state = 2;
        unit->members[2].state = 5;
        gUnitChanged = 0;
        unit->SetStanceAll(5);
        EXPECT_EQ(unit->members[0].state, c.firstKept ? c.first : 5u) << c.infantry << " " << c.first;
        EXPECT_EQ(unit->members[1].state, 5u);
        EXPECT_EQ(unit->members[2].state, 5u);
        EXPECT_EQ(gUnitChanged, 1);
    }
    // Nothing to change leaves the unit as it was.
    TestUnit same;
    for (MemberRecord& member : same.members)
        member.state = 5;
    gUnitChanged = 0;
    same.SetStanceAll(5);
    EXPECT_EQ(gUnitChanged, 0);
}

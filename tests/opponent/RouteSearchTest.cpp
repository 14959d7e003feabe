#include <algorithm>
#include <cmath>

#include "tests/opponent/RouteFixture.h"

namespace {

class RouteSearchTest : public RouteFixture {};

TEST_F(RouteSearchTest, UnenterableGoalAnswersNoneBeforeAnyGrid)
{
    unit_.canEnter = [](float, float) { return false; };
    RouteRecord route;
    EXPECT_EQ(RouteSearch(Map(), unit_, 20.0f, 20.0f, 150.0f, 150.0f, &route, false), kRouteNone);
    EXPECT_EQ(Map().RouteCostGrid(0), nullptr);
}

TEST_F(RouteSearchTest, ClosedGoalRunsTheOpenSetDry)
{
    FillBox(70, 70, 74, 74, kClosedType);
    RouteRecord route;
    EXPECT_EQ(RouteSearch(Map(), unit_, 20.0f, 20.0f, 144.0f, 144.0f, &route, false), kRouteNone);
    EXPECT_EQ(route.count, 0);
}

TEST_F(RouteSearchTest, StraightOverUniformGroundIsOneWaypoint)
{
    uint8_t* grid = Grid(0);
    std::fill(grid, grid + 100 * 100, 3);
    RouteRecord route;
    ASSERT_EQ(RouteSearch(Map(), unit_, 20.0f, 100.0f, 180.0f, 100.0f, &route, false), kRouteFound);
    ASSERT_EQ(route.count, 1);
    EXPECT_EQ(route.x[0], 180.0f);
    EXPECT_EQ(route.y[0], 100.0f);
    // Over open blocks of grass, crossed in jumps, the route still ends on the goal.
    Map().FreeRouteCostGrids();
    ASSERT_EQ(RouteSearch(Map(), unit_, 20.0f, 100.0f, 180.0f, 100.0f, &route, false), kRouteFound);
    EXPECT_LE(route.count, 4);
    EXPECT_EQ(route.x[route.count - 1], 180.0f);
    EXPECT_EQ(route.y[route.count - 1], 100.0f);
}

TEST_F(RouteSearchTest, AStartOnTheGoalsCellNeedsNoWaypointUnlessLedOffTheMap)
{
    RouteRecord route;
    // 99.2, 100.4 and 100.8 all fall in cell 50 (trunc(x / 2 + 0.5)).
    ASSERT_EQ(RouteSearch(Map(), unit_, 99.2f, 100.4f, 100.8f, 100.0f, &route, false), kRouteFound);
    EXPECT_EQ(route.count, 0);
    ASSERT_EQ(RouteSearch(Map(), unit_, 100.0f, 100.0f, 100.8f, 100.4f, &route, true), kRouteFound);
    EXPECT_EQ(route.count, 0);
    // A goal past the edge from the edge's own cell still leads the unit 2 m beyond it.
    ASSERT_EQ(RouteSearch(Map(), unit_, 1.5f, 100.0f, -30.0f, 100.4f, &route, true), kRouteFound);
    ASSERT_EQ(route.count, 1);
    EXPECT_EQ(route.x[0], -2.0f);
    EXPECT_EQ(route.y[0], 100.0f);
    ASSERT_EQ(RouteSearch(Map(), unit_, 1.5f, 100.0f, -30.0f, 100.4f, &route, false), kRouteFound);
    EXPECT_EQ(route.count, 0);
}

// A corridor one cell wide that winds up the map, row after row.
void Serpentine(uint8_t* grid)
{
    std::fill(grid, grid + 100 * 100, 255);
    for (int row = 1; row < 99; row += 2) {
        for (int i = 1; i < 99; ++i)
            grid[i * 100 + row] = 3;
        const int end = (row / 2) % 2 == 0 ? 98 : 1;
        if (row + 1 < 99)
            grid[end * 100 + row + 1] = 3;
    }
}

// Two ways of equal cost, mirror images about the straight line from start to goal: nodes of
// equal estimated total are taken by x, then y, ascending, so the way through smaller
// coordinates across the line is found first.
TEST_F(RouteSearchTest, EqualCostWaysGoByTheSmallerCoordinate)
{
    for (const bool across : {false, true}) {
        uint8_t* grid = Grid(0);
        std::fill(grid, grid + 100 * 100, 3);
        // A wall four cells thick, open at 30..34 and at its mirror image 66..70 about cell 50,
        // the cell of start and goal.
        for (int along = 0; along < 100; ++along) {
            if ((along >= 30 && along <= 34) || (along >= 66 && along <= 70))
                continue;
            for (int k = 48; k <= 51; ++k)
                grid[across ? along * 100 + k : k * 100 + along] = 255;
        }
        RouteRecord route;
        const float from[2] = {40.0f, 100.0f}, to[2] = {160.0f, 100.0f};
        ASSERT_EQ(RouteSearch(Map(), unit_, across ? from[1] : from[0], across ? from[0] : from[1],
                              across ? to[1] : to[0], across ? to[0] : to[1], &route, false),
                  kRouteFound);
        float least = 1e9f, most = -1e9f;
        for (int i = 0; i < route.count; ++i) {
            const float side = across ? route.x[i] : route.y[i];
            least = std::min(least, side);
            most = std::max(most, side);
        }
        EXPECT_LT(least, 72.0f) << across;
        EXPECT_LE(most, 100.0f) << across;
    }
}

TEST_F(RouteSearchTest, LongRouteKeepsItsFirstFiftyWaypoints)
{
    Serpentine(Grid(0));
    RouteRecord route;
    ASSERT_EQ(RouteSearch(Map(), unit_, 2.0f, 2.0f, 2.0f, 194.0f, &route, false), kRouteFound);
    ASSERT_EQ(route.count, 50);
    // From the start: along the first row to its far end, then up.
    EXPECT_GE(route.x[0], 194.0f);
    EXPECT_LE(route.y[0], 4.0f);
    EXPECT_LT(route.y[49], 100.0f);
    // SetRoute clamps a longer count and marks the last waypoint.
    route.count = 80;
    unit_.SetRoute(route, 4);
    EXPECT_EQ(unit_.waypointCount, 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(unit_.waypoints[i].plotState, i == 49 ? 3 : 2) << i;
        EXPECT_EQ(unit_.waypoints[i].orderType, 4);
        EXPECT_EQ(unit_.waypoints[i].upperFloor, 0);
        EXPECT_EQ(unit_.waypoints[i].hide, 0);
    }
}

TEST_F(RouteSearchTest, GoalPastTheEdgeLeadsTwoMetresBeyond)
{
    RouteRecord route;
    ASSERT_EQ(RouteSearch(Map(), unit_, 100.0f, 100.0f, 230.0f, 100.0f, &route, true), kRouteFound);
    EXPECT_EQ(route.x[route.count - 1], 202.0f);
    ASSERT_EQ(RouteSearch(Map(), unit_, 100.0f, 100.0f, 100.0f, -30.0f, &route, true), kRouteFound);
    EXPECT_EQ(route.y[route.count - 1], -2.0f);
    // Without pastEdge the last waypoint stays on the last cell inside.
    ASSERT_EQ(RouteSearch(Map(), unit_, 100.0f, 100.0f, 230.0f, 100.0f, &route, false), kRouteFound);
    EXPECT_EQ(route.x[route.count - 1], 196.0f);
}

TEST_F(RouteSearchTest, NoWaypointOnClosedGroundAndBlocksRestored)
{
    // Walls with gaps across the map.
    FillBox(30, 0, 31, 80, kClosedType);
    FillBox(60, 20, 61, 99, kClosedType);
    FillBox(80, 40, 95, 41, kClosedType);
    Grid(0);
    const std::vector<uint8_t> before = Copy(0);
    RouteRecord route;
    ASSERT_EQ(RouteSearch(Map(), unit_, 10.0f, 10.0f, 190.0f, 150.0f, &route, false), kRouteFound);
    EXPECT_EQ(Copy(0), before);
    const uint8_t* grid = Map().RouteCostGrid(0);
    for (int i = 0; i < route.count; ++i) {
        const int cx = static_cast<int>(route.x[i] * 0.5f), cy = static_cast<int>(route.y[i] * 0.5f);
        EXPECT_NE(Cost(grid, cx, cy), 255) << i;
    }
    EXPECT_EQ(route.x[route.count - 1], 190.0f);
    EXPECT_EQ(route.y[route.count - 1], 150.0f);
    // Out of nodes: 1, and the blocks come back too.
    SetRouteNodeBudget(20);
    EXPECT_EQ(RouteSearch(Map(), unit_, 10.0f, 10.0f, 190.0f, 150.0f, &route, false), kRouteOutOfNodes);
    EXPECT_EQ(Copy(0), before);
    SetRouteNodeBudget(0);
    // No way at all: the goal's block walled in against the map's edge.
    FillBox(89, 69, 89, 80, kClosedType);
    FillBox(89, 69, 99, 69, kClosedType);
    FillBox(89, 80, 99, 80, kClosedType);
    Grid(0);
    const std::vector<uint8_t> walled = Copy(0);
    EXPECT_EQ(RouteSearch(Map(), unit_, 10.0f, 10.0f, 180.0f, 150.0f, &route, false), kRouteNone);
    EXPECT_EQ(Copy(0), walled);
}

TEST_F(RouteSearchTest, VehiclesKeepToTheRoad)
{
    // Mud costs a wheeled vehicle much; a road runs round it.
    FillBox(0, 0, 99, 99, 20);
    FillBox(0, 10, 99, 20, 17);
    FillBox(90, 10, 99, 99, 17);
    RouteRecord route;
    struct Wheeled : TestUnit {
        Wheeled() : TestUnit(kVehicle) {}
        int32_t GetPlanningClass() override { return 4; }
    } wheeled;
    ASSERT_EQ(RouteSearch(Map(), wheeled, 10.0f, 30.0f, 190.0f, 190.0f, &route, false), kRouteFound);
    const uint8_t* grid = Map().RouteCostGrid(4);
    ASSERT_NE(grid, nullptr);
    // The way goes along the road: every waypoint lies on it.
    for (int i = 0; i < route.count; ++i)
        EXPECT_TRUE(route.y[i] <= 42.0f || route.x[i] >= 178.0f) << route.x[i] << ", " << route.y[i];
}

struct KeepOffCase {
    const char* what;
    int ground; // the fine type all round
    bool water; // a 20-m block of deep water at cells 40..49; else that coarse cell burns
    float x0, y0, x1, y1;
};

// A whole 20-m block of deep water or fire is never opened as free ground: a route that turns
// round its corner keeps off it, though the ground beside it is uniform and its corners could
// be cut.
TEST_F(RouteSearchTest, RoutesKeepOffAWholeBlockOfWaterOrFire)
{
    const KeepOffCase cases[] = {
        {"water in rough ground", 12, true, 79.0f, 76.5f, 102.0f, 97.0f},
        {"water in rough ground", 12, true, 79.0f, 76.5f, 103.1f, 107.0f},
        {"water in rough ground", 12, true, 78.7f, 93.9f, 81.0f, 76.9f},
        {"fire in grass", kGrass, false, 78.7f, 93.9f, 81.0f, 76.9f},
        {"fire in grass", kGrass, false, 78.7f, 81.0f, 98.1f, 76.9f},
        {"fire in grass", kGrass, false, 75.8f, 85.3f, 98.1f, 76.9f},
    };
    for (const KeepOffCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(c.ground);
        Map().CellEffectLevel(4, 4) = 0;
        if (c.water)
            FillBox(40, 40, 49, 49, kClosedType);
        else
            Map().CellEffectLevel(4, 4) = 5;
        Map().FreeRouteCostGrids();
        RouteRecord route;
        ASSERT_EQ(RouteSearch(Map(), unit_, c.x0, c.y0, c.x1, c.y1, &route, false), kRouteFound);
        // Every leg, walked in 5-cm steps, stays out of the block by more than the 1 m a start
        // may stand off its cell.
        float px = c.x0, py = c.y0;
        for (int k = 0; k < route.count; ++k) {
            const int steps = static_cast<int>(std::hypot(route.x[k] - px, route.y[k] - py) / 0.05f) + 1;
            for (int s = 0; s <= steps; ++s) {
                const float x = px + (route.x[k] - px) * s / steps, y = py + (route.y[k] - py) * s / steps;
                EXPECT_FALSE(x > 81.0f && x < 99.0f && y > 81.0f && y < 99.0f)
                    << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1 << ": leg " << k << " at " << x
                    << "," << y;
                if (x > 81.0f && x < 99.0f && y > 81.0f && y < 99.0f)
                    break;
            }
            px = route.x[k];
            py = route.y[k];
        }
    }
}

} // namespace

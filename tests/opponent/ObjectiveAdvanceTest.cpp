#include <gtest/gtest.h>

#include <cmath>

#include "battle/ObjectiveFlag.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/ObjectiveAdvance.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanningGlobals.h"
#include "tests/battle/BattleFixture.h"

namespace {

class ObjectiveAdvanceTest : public ::testing::Test {
  protected:
    ObjectiveAdvanceTest()
    {
        gPlannedSide = kAlliedSide;
        gSideCodeIsOpponent = false;
    }
    ~ObjectiveAdvanceTest() override
    {
        for (ObjectiveFlag* f : flags_)
            delete f;
    }
    // A group of points at the places, each neutral or held by the side given (-1 neutral).
    ObjectiveGroup& Group(std::initializer_list<std::pair<float, float>> points, int holderSide = -1)
    {
        float sx = 0.0f;
        float sy = 0.0f;
        for (const auto& [px, py] : points) {
            auto* f = new ObjectiveFlag(px, py, 0);
            f->contested = holderSide < 0 ? 1 : 0;
            f->holder = holderSide == 1 ? 7 : 0;
            flags_.push_back(f);
            group_.Append(f);
            sx += px;
            sy += py;
        }
        group_.centreX = sx / static_cast<float>(points.size());
        group_.centreY = sy / static_cast<float>(points.size());
        return group_;
    }
    TestUnit* Unit0(float px, float py) { return fixture_.Add(Unit::kInfantry, 0, px, py); }

    GameDataLoaded data_;
    BattleFixture fixture_{20, 20};
    ObjectiveGroup group_;
    std::vector<ObjectiveFlag*> flags_;
};

} // namespace

// Within 30 m a unit that is not withdrawing stays; the stay draw is still made (q squared is
// 1 or more there). A fixed group skips the stay test and the unit gets a route.
TEST_F(ObjectiveAdvanceTest, CloseUnitStaysAfterItsDraw)
{
    TestUnit* u = Unit0(200.0f, 220.0f);
    ObjectiveGroup& g = Group({{200.0f, 200.0f}});
    SeedRandom(99);
    EXPECT_EQ(PlanAdvanceToObjective(*u, g, nullptr), 0);
    EXPECT_EQ(u->waypointCount, 0);
    const int32_t after = RandomInt(1000000);
    SeedRandom(99);
    RandomInt(1);
    RandomUnit();
    EXPECT_EQ(RandomInt(1000000), after);

    g.fixed = 1;
    EXPECT_EQ(PlanAdvanceToObjective(*u, g, nullptr), 1);
    EXPECT_GT(u->waypointCount, 0);
}

// A withdrawing unit near its objective ends its route one metre beyond its own edge.
TEST_F(ObjectiveAdvanceTest, WithdrawingUnitLeavesOverItsOwnEdge)
{
    struct Case {
        int32_t edge;
        int32_t owners[4];
        float endX;
        float endY;
    } cases[] = {
        {0, {1, 2, 0, 2}, -1.0f, NAN},
        {1, {2, 1, 2, 0}, NAN, 401.0f},
        {2, {0, 2, 1, 2}, 401.0f, NAN},
        {3, {2, 0, 2, 1}, NAN, -1.0f},
    };
    ObjectiveGroup& g = Group({{200.0f, 200.0f}});
    for (const Case& c : cases) {
        for (int k = 0; k < 4; ++k)
            fixture_.battle->edgeOwner[k] = c.owners[k];
        ASSERT_EQ(fixture_.battle->MapEdgeOfSide(kAlliedSide), c.edge);
        TestUnit* u = Unit0(230.0f, 190.0f);
        u->withdraw = 1;
        EXPECT_EQ(PlanAdvanceToObjective(*u, g, nullptr), 1) << c.edge;
        ASSERT_GT(u->waypointCount, 0) << c.edge;
        const Waypoint& last = u->waypoints[u->waypointCount - 1];
        if (!std::isnan(c.endX)) {
            EXPECT_FLOAT_EQ(last.x, c.endX) << c.edge;
        }
        if (!std::isnan(c.endY)) {
            EXPECT_FLOAT_EQ(last.y, c.endY) << c.edge;
        }
        EXPECT_EQ(last.orderType, 4);
        EXPECT_EQ(last.plotState, 3);
        if (u->waypointCount > 1) {
            EXPECT_EQ(u->waypoints[u->waypointCount - 2].plotState, 2);
        }
        fixture_.battle->UnitList().Remove(u, true);
    }
}

TEST_F(ObjectiveAdvanceTest, ExitWaypointOverwritesTheLastOfFifty)
{
    TestUnit* u = Unit0(100.0f, 100.0f);
    u->waypointCount = 50;
    for (int i = 0; i < 50; ++i) {
        u->waypoints[i].x = static_cast<float>(i);
        u->waypoints[i].y = 7.0f;
    }
    AppendExitWaypoint(*u, *fixture_.battle->GetBattlefield(), 3);
    EXPECT_EQ(u->waypointCount, 50);
    EXPECT_FLOAT_EQ(u->waypoints[49].x, 48.0f);
    EXPECT_FLOAT_EQ(u->waypoints[49].y, -1.0f);
    EXPECT_EQ(u->waypoints[48].plotState, 2);

    u->waypointCount = 0;
    AppendExitWaypoint(*u, *fixture_.battle->GetBattlefield(), 0);
    EXPECT_EQ(u->waypointCount, 1);
    EXPECT_FLOAT_EQ(u->waypoints[0].x, -1.0f);
    EXPECT_FLOAT_EQ(u->waypoints[0].y, 100.0f);
}

// A group whose points the planned side holds gives no point: the unit heads for the centre.
TEST_F(ObjectiveAdvanceTest, HeldGroupFallsBackToItsCentre)
{
    ObjectiveGroup& g = Group({{100.0f, 100.0f}, {140.0f, 120.0f}}, 1);
    EXPECT_EQ(PickObjectivePoint(g), nullptr);
    TestUnit* u = Unit0(380.0f, 380.0f);
    EXPECT_EQ(PlanAdvanceToObjective(*u, g, nullptr), 1);
    ASSERT_GT(u->waypointCount, 0);
    const Waypoint& last = u->waypoints[u->waypointCount - 1];
    // The random point lies within the first radius (0.26 d, at most 120 m) of the centre.
    EXPECT_LE(std::fabs(last.x - 120.0f), 120.0f);
    EXPECT_LE(std::fabs(last.y - 110.0f), 120.0f);
}

TEST_F(ObjectiveAdvanceTest, PointsHeldByTheOtherSideOrNeutralArePicked)
{
    ObjectiveGroup& g = Group({{100.0f, 100.0f}});
    auto* other = new ObjectiveFlag(300.0f, 300.0f, 0);
    other->contested = 0;
    other->holder = 0;
    flags_.push_back(other);
    g.Append(other);
    flags_[0]->contested = 0;
    flags_[0]->holder = 7;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(PickObjectivePoint(g), other);
}

// A unit far from its objective follows a friend already on the way there: it heads for the
// friend's first waypoint within 45 degrees of its own heading and at least 220 m off.
TEST_F(ObjectiveAdvanceTest, AUnitFollowsAFriendHeadingTheSameWay)
{
    ObjectiveGroup& g = Group({{380.0f, 200.0f}});
    for (bool withFriend : {false, true}) {
        TestUnit* u = Unit0(20.0f, 200.0f);
        TestUnit* f = Unit0(30.0f, 210.0f);
        if (withFriend) {
            // Off the heading (61 degrees), too near (120 m), then the one to follow.
            const float points[4][2] = {
                {120.0f, 380.0f}, {140.0f, 200.0f}, {270.0f, 200.0f}, {380.0f, 200.0f}};
            for (int k = 0; k < 4; ++k) {
                f->waypoints[k].x = points[k][0];
                f->waypoints[k].y = points[k][1];
                f->waypoints[k].orderType = 4;
            }
            f->waypointCount = 4;
        }
        SeedRandom(5);
        ASSERT_EQ(PlanAdvanceToObjective(*u, g, nullptr), 1);
        ASSERT_GT(u->waypointCount, 0);
        const Waypoint& last = u->waypoints[u->waypointCount - 1];
        if (withFriend) {
            EXPECT_NEAR(last.x, 270.0f, 3.0f);
            EXPECT_NEAR(last.y, 200.0f, 3.0f);
        } else {
            EXPECT_GT(last.x, 300.0f) << "alone it makes for the objective";
        }
        fixture_.battle->UnitList().Remove(u, true);
        fixture_.battle->UnitList().Remove(f, true);
    }
}

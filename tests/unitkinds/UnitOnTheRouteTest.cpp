#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/unitkinds/VehicleStepFixture.h"

namespace {

// A unit of the kind that keeps, through the steps of an action phase, how near it came to a
// point and to a second one.
template <class Kind> class Approacher : public Kind {
  public:
    void UpdateTick() override
    {
        Kind::UpdateTick();
        closest = std::min(closest, std::hypot(this->x - pointX, this->y - pointY));
        closestToSecond = std::min(closestToSecond, std::hypot(this->x - secondX, this->y - secondY));
    }
    float pointX = 0.0f;
    float pointY = 0.0f;
    float closest = 1e9f;
    float secondX = 0.0f;
    float secondY = 0.0f;
    float closestToSecond = 1e9f;
};

struct Approach {
    const float* closest;
    const float* closestToSecond;
};

template <class Kind> Approach Watch(Approacher<Kind>* unit, float px, float py, float sx, float sy)
{
    unit->pointX = px;
    unit->pointY = py;
    unit->secondX = sx;
    unit->secondY = sy;
    return {&unit->closest, &unit->closestToSecond};
}

} // namespace

using UnitOnTheRouteTest = VehicleStepFixture;

// A unit ordered onto the point where a friend stands, and on from there, looks ahead once a
// second while it moves: it stops short of the friend, gives up the waypoint that the friend
// holds rather than driving or walking into it, and goes on to the next, whether the route was
// plotted this turn or an earlier one. All move in the same minute, on lanes 100 m apart, at a
// walking pace (the look-ahead reaches 1.5 seconds on, the friend is found within 2 m of that
// point, and at 1.4 m a second no look can step past it); a truck may also give the point up
// by cutting the corner there, which it does within 6 m. The vehicles are trucks: men jump
// clear of armour bearing down on them, which would leave the point free.
TEST_F(UnitOnTheRouteTest, AMoverStopsShortOfAFriendStandingOnItsWaypoint)
{
    constexpr int kMoveCode = 20;
    constexpr int kVehicleMoveCode = 26;
    constexpr int kGrenadierSquad = 250;
    AddMap(30, 30);
    battle_->stepClock = 0;
    const auto place = [&](auto* unit, int type, float px, float py) {
        unit->InitialiseFromType(type, kGermanForce, 3, px, py, 0.0f);
        battle_->AddUnit(unit);
        unit->active = 1;
        unit->spottedLevel = 5;
    };

    struct Lane {
        const char* what;
        bool vehicle;
        bool routeOfThisTurn;
    };
    const Lane lanes[] = {
        {"a truck", true, true},
        {"a truck on a route of an earlier turn", true, false},
        {"a squad", false, true},
    };
    std::vector<Approach> approaches;
    float py = 100.0f;
    for (const Lane& lane : lanes) {
        Unit* mover = nullptr;
        if (lane.vehicle) {
            auto* truck = new Approacher<VehicleUnit>();
            place(truck, kOpelBlitz, 100.0f, py);
            approaches.push_back(Watch(truck, 140.0f, py, 130.0f, py + 20.0f));
            mover = truck;
        } else {
            auto* squad = new Approacher<InfantryUnit>();
            place(squad, kGrenadierSquad, 100.0f, py);
            approaches.push_back(Watch(squad, 140.0f, py, 130.0f, py + 20.0f));
            mover = squad;
        }
        place(new InfantryUnit(), kGrenadierSquad, 140.0f, py);
        const int32_t code = lane.vehicle ? kVehicleMoveCode : kMoveCode;
        mover->IssueOrder(140.0f, py, code, nullptr, true, false, false, lane.routeOfThisTurn);
        mover->IssueOrder(130.0f, py + 20.0f, code, nullptr, true, false, false, lane.routeOfThisTurn);
        ASSERT_EQ(mover->waypointCount, 2) << lane.what;
        py += 100.0f;
    }
    battle_->RunActionPhase(true, true);
    for (size_t i = 0; i < approaches.size(); ++i) {
        SCOPED_TRACE(lanes[i].what);
        EXPECT_GT(*approaches[i].closest, 2.0f) << "never came onto the friend's point";
        EXPECT_LT(*approaches[i].closest, lanes[i].vehicle ? 6.0f : 5.0f)
            << "came on until the friend was near";
        EXPECT_LT(*approaches[i].closestToSecond, 1.0f) << "went on to the next point";
    }
}

// Riders sit at their carrier's point; they are in it, not on its route, and a carrier pulling
// away slowly (its point ahead still within their reach) is not stopped by them.
TEST_F(UnitOnTheRouteTest, ALoadedCarrierIsNotHeldUpByItsOwnRiders)
{
    constexpr int kMoveCode = 20;
    constexpr int kHalftrack = 6;
    constexpr int kGrenadierSquad = 250;
    AddMap(30, 30);
    battle_->stepClock = 0;
    auto* carrier = MakeAs<Approacher<VehicleUnit>>(kHalftrack, kGermanForce, 100.0f, 300.0f);
    carrier->pointX = 200.0f;
    carrier->pointY = 300.0f;
    auto* squad = new InfantryUnit();
    squad->InitialiseFromType(kGrenadierSquad, kGermanForce, 3, 100.0f, 300.0f, 0.0f);
    battle_->AddUnit(squad);
    for (Unit* unit : {static_cast<Unit*>(carrier), static_cast<Unit*>(squad)}) {
        unit->active = 1;
        unit->spottedLevel = 5;
    }
    battle_->BoardCarrier(carrier, squad);
    ASSERT_TRUE(squad->IsPassenger(false));
    carrier->IssueOrder(200.0f, 300.0f, kMoveCode, nullptr, true, false, false, true);
    ASSERT_EQ(carrier->waypointCount, 1);
    battle_->RunActionPhase(true, true);
    EXPECT_LT(carrier->closest, 1.0f) << "the carrier got there with its riders";
}

namespace {

// A vehicle that keeps, through the steps of an action phase, whether its path ever held the
// same point twice in a row and whether it ever stopped ending where it was sent.
class RouteKeeper : public VehicleUnit {
  public:
    void UpdateTick() override
    {
        VehicleUnit::UpdateTick();
        for (int i = 1; i < waypointCount; ++i)
            if (waypoints[i].x == waypoints[i - 1].x && waypoints[i].y == waypoints[i - 1].y)
                repeated = true;
        if (waypointCount > 0 &&
            (waypoints[waypointCount - 1].x != goalX || waypoints[waypointCount - 1].y != goalY))
            lostGoal = true;
        longest = std::max(longest, waypointCount);
    }
    float goalX = 0.0f;
    float goalY = 0.0f;
    bool repeated = false;
    bool lostGoal = false;
    int32_t longest = 0;
};

} // namespace

// A truck sent on past a tank of its own side that stands idle right beside it, within 3 m: the
// tank is too big to be told to give way, so step after step the truck looks for its own way out
// from a point off its nose, and however long that takes it still knows where it was sent. Its
// path never fills up with the same escape point over and over until the ordered point falls off
// its end. The lanes lie 100 m apart on a flat 600 m map.
TEST_F(UnitOnTheRouteTest, AVehicleHemmedInByABiggerIdleFriendKeepsItsRoute)
{
    constexpr int kVehicleMoveCode = 26;
    AddMap(30, 30);
    battle_->stepClock = 0;
    struct Case {
        const char* what;
        // Where the tank stands from the truck, which faces along x toward the point it is sent to.
        float tankDx, tankDy;
    };
    const Case cases[] = {
        {"the tank alongside, a little ahead on the left", 1.0f, 2.0f},
        {"the tank alongside, a little ahead on the right", 1.0f, -2.0f},
        {"the tank alongside, a little behind on the left", -1.0f, 2.0f},
        {"the tank abeam on the left", 0.0f, 2.5f},
    };
    float shift = 0.0f;
    std::vector<RouteKeeper*> trucks;
    for (const Case& c : cases) {
        auto* truck = MakeAs<RouteKeeper>(kOpelBlitz, kGermanForce, 100.0f, 100.0f + shift);
        auto* tank = MakeAs(kPanzerIV, kGermanForce, 100.0f + c.tankDx, 100.0f + shift + c.tankDy);
        for (Unit* unit : {static_cast<Unit*>(truck), static_cast<Unit*>(tank)}) {
            unit->active = 1;
            unit->spottedLevel = 5;
        }
        truck->goalX = 200.0f;
        truck->goalY = 100.0f + shift;
        truck->IssueOrder(truck->goalX, truck->goalY, kVehicleMoveCode, nullptr, true, false, false, true);
        ASSERT_EQ(truck->waypointCount, 1) << c.what;
        trucks.push_back(truck);
        shift += 100.0f;
    }
    battle_->RunActionPhase(true, true);
    for (size_t i = 0; i < trucks.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const RouteKeeper& truck = *trucks[i];
        EXPECT_FALSE(truck.lostGoal) << "the ordered point stayed the end of its path";
        EXPECT_FALSE(truck.repeated) << "no point of its path was doubled";
        EXPECT_LT(truck.longest, 10) << "its path never filled up";
    }
}

namespace {

// A vehicle that keeps, through the steps of an action phase, each waypoint it gave up short of
// its point: how far it then was from it and the turn it had to make there (the angle between
// the bearing to the waypoint and the bearing on to the next, both taken where the step began),
// its turn rate as the step began and its speed after the step; and how near it came to its goal
// and the step it got there.
class CornerWatcher : public VehicleUnit {
  public:
    struct Cut {
        float distance;
        float turn;
        float turnRate;
        float speed;
    };
    void UpdateTick() override
    {
        const int32_t before = waypointCount;
        Cut cut{};
        if (before >= 2) {
            const Waypoint& corner = waypoints[0];
            const Waypoint& next = waypoints[1];
            cut.distance = std::hypot(corner.x - x, corner.y - y);
            const float in = std::atan2(corner.y - y, corner.x - x);
            const float out = std::atan2(next.y - corner.y, next.x - corner.x);
            cut.turn = std::fabs(std::remainder(out - in, 2.0f * 3.14159265f)) * 57.29578f;
            cut.turnRate = turnRate;
        }
        const float cornerX = before > 0 ? waypoints[0].x : 0.0f;
        const float cornerY = before > 0 ? waypoints[0].y : 0.0f;
        VehicleUnit::UpdateTick();
        ++steps;
        cruise = std::max(cruise, std::fabs(speed));
        if (before >= 2 && waypointCount == before - 1 && std::hypot(x - cornerX, y - cornerY) > 0.01f) {
            cut.speed = std::fabs(speed);
            cuts.push_back(cut);
        }
        turnRate = GetTurnRate();
        const float fromGoal = std::hypot(x - goalX, y - goalY);
        if (fromGoal < 0.5f && waypointCount == 0 && arrivedAt < 0)
            arrivedAt = steps;
        closestToGoal = std::min(closestToGoal, fromGoal);
    }
    float goalX = 0.0f;
    float goalY = 0.0f;
    float closestToGoal = 1e9f;
    float cruise = 0.0f;
    float turnRate = 0.0f;
    int32_t steps = 0;
    int32_t arrivedAt = -1;
    std::vector<Cut> cuts;
};

} // namespace

// A tank sent by the player along a route of several legs slows for the turn at each corner and
// cuts it once it is within 6 m: the corner's waypoint is given up short of its point and the
// speed taken down to 0.9 x (R x 0.025 x d x pi / 180) / cot(half), R = 40 x the turn rate, d its
// distance from the corner (less what it still has to turn, nothing for a tank heading straight
// at it), half the half of the angle the route keeps there (180 less the turn). So it drives
// round the corners and reaches the end of its route within the minute. The routes lie 200 m
// apart on a flat open map.
TEST_F(UnitOnTheRouteTest, ATankOnARouteOfSeveralLegsSlowsForEachCornerAndCutsIt)
{
    constexpr int kMoveCode = 20;
    struct Case {
        const char* what;
        float startY;
        std::vector<std::pair<float, float>> route;
    };
    const Case cases[] = {
        {"four 40 m legs round a square",
         100.0f,
         {{140.0f, 100.0f}, {140.0f, 140.0f}, {100.0f, 140.0f}, {100.0f, 180.0f}}},
        {"a zig-zag of four 40 m legs",
         300.0f,
         {{140.0f, 300.0f}, {180.0f, 340.0f}, {220.0f, 300.0f}, {260.0f, 340.0f}}},
    };
    AddMap(30, 30);
    battle_->stepClock = 0;
    std::vector<CornerWatcher*> tanks;
    for (const Case& c : cases) {
        auto* tank = MakeAs<CornerWatcher>(kPanzerIV, kGermanForce, 100.0f, c.startY);
        tank->active = 1;
        tank->spottedLevel = 5;
        for (const auto& [px, py] : c.route)
            tank->IssueOrder(px, py, kMoveCode, nullptr, true, false, false, true);
        ASSERT_EQ(tank->waypointCount, static_cast<int32_t>(c.route.size())) << c.what;
        tank->goalX = c.route.back().first;
        tank->goalY = c.route.back().second;
        tanks.push_back(tank);
    }
    battle_->RunActionPhase(true, true);
    for (size_t i = 0; i < tanks.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const CornerWatcher& tank = *tanks[i];
        EXPECT_GE(tank.arrivedAt, 0) << "reached the end of its route; came within " << tank.closestToGoal
                                     << " m";
        ASSERT_EQ(tank.cuts.size(), cases[i].route.size() - 1) << "cut every corner";
        for (const CornerWatcher::Cut& cut : tank.cuts) {
            EXPECT_GT(cut.distance, 0.01f);
            EXPECT_LE(cut.distance, 6.0f) << "cut within 6 m of the corner";
            const float R = 40.0f * cut.turnRate;
            const float cotHalf = 1.0f / std::tan((180.0f - cut.turn) * 0.00872665f);
            const float limit = 0.9f * (R * 0.025f * cut.distance * 3.14159265f / 180.0f) / cotHalf;
            EXPECT_NEAR(cut.speed, limit, 0.05f * limit) << "slowed for a turn of " << cut.turn << " degrees";
            EXPECT_LT(cut.speed, tank.cruise) << "slower through the corner than on the leg";
        }
    }
}

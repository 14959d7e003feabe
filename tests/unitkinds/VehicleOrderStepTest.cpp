#include <cmath>

#include "render/Renderer.h"
#include "tests/unitkinds/VehicleStepFixture.h"
#include "units/Geometry.h"

using VehicleOrderStepTest = VehicleStepFixture;

namespace {

// A vehicle held by the friend in its way only while it heads within 70 degrees of it (the friend
// lies dead ahead along x), as a friend under way holds a vehicle.
class HeldAhead : public SteadyVehicle {
  public:
    float GetMoveSpeed(float* outHeight) override
    {
        SteadyVehicle::GetMoveSpeed(outHeight);
        const float off = std::fmod(facing + 720.0f, 360.0f);
        return off < 70.0f || off > 290.0f ? 0.0f : 0.1f;
    }
};

} // namespace

TEST_F(VehicleOrderStepTest, AVehicleJustShortOfItsWaypointArrives)
{
    SteadyVehicle* v = MakeSteady(kPanzerIV);
    v->fixedSpeed = 0.2f;
    Order(*v, 100.01f, 100.0f, 4);
    v->ExecuteOrder();
    EXPECT_EQ(v->waypointCount, 0);
    EXPECT_FLOAT_EQ(v->x, 100.01f);
}

// Within 30 m of a waypoint 85 degrees or more off the direction of travel the speed is three
// quarters of what the ground allows. The turn's own slowing comes after: a waypoint inside the
// circle the vehicle would turn on at that speed (radius |speed| x 57.29578 / turn rate, its
// centre abeam on the waypoint's side, here the left) takes the speed down by 0.8 x the
// waypoint's distance from the centre / the radius.
TEST_F(VehicleOrderStepTest, ASharpTurnNearTheWaypointSlowsToThreeQuarters)
{
    struct Case {
        const char* what;
        float px, py;
        float speed;
    };
    const Case cases[] = {
        {"ahead", 120.0f, 100.0f, 0.2f},
        {"90 degrees off, 20 m", 100.0f, 120.0f, 0.15f},
        {"85 degrees off, 25 m", 100.0f + 25.0f * std::cos(85.0f * 0.0174533f),
         100.0f + 25.0f * std::sin(85.0f * 0.0174533f), 0.15f},
        {"80 degrees off", 100.0f + 25.0f * std::cos(80.0f * 0.0174533f),
         100.0f + 25.0f * std::sin(80.0f * 0.0174533f), 0.2f},
        {"90 degrees off, 40 m", 100.0f, 140.0f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteadyVehicle* v = MakeSteady(kPanzerIV);
        v->fixedSpeed = 0.2f;
        Order(*v, c.px, c.py, 4);
        SteadyVehicle* twin = MakeSteady(kPanzerIV);
        twin->fixedSpeed = v->fixedSpeed;
        twin->speed = c.speed;
        const float rho = c.speed * 57.29578f / twin->GetTurnRate();
        const float ratio = std::hypot(c.px - 100.0f, c.py - (100.0f + rho)) / rho;
        v->ExecuteOrder();
        EXPECT_NEAR(v->speed, ratio < 1.0f ? c.speed * 0.8f * ratio : c.speed, 1e-4f);
    }
}

TEST_F(VehicleOrderStepTest, ForwardToReverseHaltsAtTheWaypoint)
{
    SteadyVehicle* v = MakeSteady(kPanzerIV);
    v->fixedSpeed = 0.2f;
    v->speed = 0.2f;
    Order(*v, 100.1f, 100.0f, 4);
    Order(*v, 50.0f, 100.0f, 10);
    v->ExecuteOrder();
    ASSERT_EQ(v->waypointCount, 1);
    EXPECT_EQ(v->speed, 0.0f);

    // Forward to forward keeps going.
    SteadyVehicle* w = MakeSteady(kPanzerIV);
    w->fixedSpeed = 0.2f;
    w->speed = 0.2f;
    Order(*w, 100.1f, 100.0f, 4);
    Order(*w, 200.0f, 100.0f, 4);
    w->ExecuteOrder();
    EXPECT_EQ(w->speed, 0.2f);
}

TEST_F(VehicleOrderStepTest, FirmGoingNeverBogs)
{
    SteadyVehicle* firm = MakeSteady(kPanzerIV, 100.0f, 100.0f);
    firm->fixedSpeed = 0.2f;
    firm->going = 1.0f;
    Order(*firm, 10000.0f, 100.0f, 4);
    for (int i = 0; i < 20000 && !firm->bogged; ++i)
        firm->ExecuteOrder();
    EXPECT_FALSE(firm->bogged);

    SteadyVehicle* soft = MakeSteady(kPanzerIV, 100.0f, 300.0f);
    soft->fixedSpeed = 0.2f;
    soft->going = 0.0f;
    Order(*soft, 10000.0f, 300.0f, 4);
    int steps = 0;
    for (; steps < 200000 && !soft->bogged; ++steps)
        soft->ExecuteOrder();
    EXPECT_TRUE(soft->bogged);
    EXPECT_EQ(soft->speed, 0.0f);
}

TEST_F(VehicleOrderStepTest, ARotateOnlyWaypointIsKeptWhileTurning)
{
    SteadyVehicle* v = MakeSteady(kPanzerIV);
    v->speed = 0.1f;
    Order(*v, 100.0f, 200.0f, 17);
    int steps = 0;
    for (; steps < 20000 && v->waypointCount > 0; ++steps) {
        v->ExecuteOrder();
        EXPECT_EQ(v->speed, 0.0f);
        if (v->turnSpeed != 0.0f) {
            ASSERT_EQ(v->waypointCount, 1);
            v->facing += v->turnSpeed;
        }
    }
    EXPECT_GT(steps, 1);
    EXPECT_EQ(v->waypointCount, 0);
    EXPECT_NEAR(v->facing, 90.0f, 0.05f);
    EXPECT_FLOAT_EQ(v->x, 100.0f);
}

TEST_F(VehicleOrderStepTest, ASmallerIdleFriendInTheWayIsSentAside)
{
    struct Case {
        const char* what;
        float fy;
        float side;
    };
    for (const Case& c : {Case{"dead ahead", 100.0f, -1.0f}, Case{"a little left", 100.5f, 1.0f},
                          Case{"a little right", 99.0f, -1.0f}}) {
        SCOPED_TRACE(c.what);
        SteadyVehicle* mover = MakeSteady(kPanzerIV, 100.0f, 100.0f);
        VehicleUnit* friendly = Make(kOpelBlitz, kGermanForce, 103.0f, c.fy);
        mover->inTheWay = friendly;
        Order(*mover, 200.0f, 100.0f, 4);
        const float delay = mover->commandDelay;
        mover->ExecuteOrder();
        ASSERT_EQ(friendly->waypointCount, 1);
        const Waypoint& w = friendly->waypoints[0];
        EXPECT_NEAR(std::hypot(w.x - friendly->x, w.y - friendly->y), 5.0f, 1e-4f);
        float bearing = HeadingDegrees(w.x - friendly->x, w.y - friendly->y);
        if (bearing > 180.0f)
            bearing -= 360.0f;
        EXPECT_GE(std::fabs(bearing), 40.0f - 1e-3f);
        EXPECT_GT(bearing * c.side, 0.0f);
        EXPECT_EQ(w.orderType, 4);
        EXPECT_EQ(w.plotState, 1);
        EXPECT_FLOAT_EQ(mover->commandDelay, delay + 4.0f);
    }

    // A friend as large as the mover is not sent away while the mover finds its own way round:
    // here every heading more than 70 degrees off the friend is free.
    AddMap(30, 30);
    auto* mover = MakeAs<HeldAhead>(kPanzerIV, kGermanForce, 100.0f, 250.0f);
    VehicleUnit* big = Make(kPanzerIV, kGermanForce, 103.0f, 250.0f);
    mover->inTheWay = big;
    Order(*mover, 200.0f, 250.0f, 4);
    const float delay = mover->commandDelay;
    mover->ExecuteOrder();
    EXPECT_EQ(big->waypointCount, 0);
    EXPECT_GE(mover->waypointCount, 2) << "a way round was taken";
    EXPECT_FLOAT_EQ(mover->commandDelay, delay);

    // Stopped whichever way it heads, as an idle friend within 3 m stops it, the mover finds no
    // way round, and the friend is told to make way after all.
    SteadyVehicle* hemmed = MakeSteady(kPanzerIV, 100.0f, 350.0f);
    VehicleUnit* beside = Make(kPanzerIV, kGermanForce, 101.0f, 352.0f);
    hemmed->inTheWay = beside;
    Order(*hemmed, 200.0f, 350.0f, 4);
    const float hemmedDelay = hemmed->commandDelay;
    hemmed->ExecuteOrder();
    ASSERT_EQ(beside->waypointCount, 1);
    const Waypoint& w = beside->waypoints[0];
    EXPECT_NEAR(std::hypot(w.x - beside->x, w.y - beside->y), 5.0f, 1e-4f);
    EXPECT_GE(HeadingDegrees(w.x - beside->x, w.y - beside->y), 40.0f - 1e-3f)
        << "off the line, on the side the friend stands";
    EXPECT_FLOAT_EQ(hemmed->commandDelay, hemmedDelay + 4.0f);
    EXPECT_EQ(hemmed->waypointCount, 1);

    // An enemy that size is never told to make way.
    SteadyVehicle* facingEnemy = MakeSteady(kPanzerIV, 100.0f, 450.0f);
    VehicleUnit* enemy = Make(kPanzerIV, kUsForce, 103.0f, 450.0f);
    facingEnemy->inTheWay = enemy;
    Order(*facingEnemy, 200.0f, 450.0f, 4);
    facingEnemy->ExecuteOrder();
    EXPECT_EQ(enemy->waypointCount, 0);
}

// The shipped types as they are: an Opel Blitz idling 2.5 m in front of a PzKpfw IV that is
// ordered 100 m on is sent aside, and the tank gets there within the minute.
TEST_F(VehicleOrderStepTest, AnIdleTruckInFrontOfATankStepsAsideInAPlayedMinute)
{
    constexpr int kMoveCode = 20;
    constexpr int kMinuteSteps = 2400;
    AddMap(30, 30);
    battle_->stepClock = 0;
    VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 100.0f, 300.0f);
    VehicleUnit* truck = Make(kOpelBlitz, kGermanForce, 102.5f, 300.0f);
    for (VehicleUnit* v : {tank, truck}) {
        v->active = 1;
        v->spottedLevel = 5;
    }
    tank->IssueOrder(200.0f, 300.0f, kMoveCode, nullptr, true, false, false, true);
    ASSERT_EQ(tank->waypointCount, 1);
    ASSERT_EQ(truck->waypointCount, 0);
    battle_->RunActionPhase(true, true);
    for (int step = 0; step <= kMinuteSteps; step += 40)
        battle_->StepReplayTo(step);
    EXPECT_GT(std::hypot(truck->x - 102.5f, truck->y - 300.0f), 4.0f) << "the truck made way";
    EXPECT_NEAR(tank->x, 200.0f, 1.0f) << "the tank got there";
    EXPECT_NEAR(tank->y, 300.0f, 1.0f);
}

// A friend in the way that is about to move off the way the mover goes, its order's delay still
// counting, is waited for (four seconds more on the mover's own delay), whether it will drive off
// forward or back off facing the mover: the mover does not stand in its path either way.
TEST_F(VehicleOrderStepTest, AFriendAboutToMoveOffTheSameWayIsWaitedFor)
{
    struct Case {
        const char* what;
        float friendFacing;
        int friendOrder;
    };
    const Case cases[] = {{"driving off forward", 0.0f, 4}, {"backing off", 180.0f, 10}};
    float py = 100.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteadyVehicle* mover = MakeSteady(kPanzerIV, 100.0f, py);
        VehicleUnit* friendly = MakeAs<VehicleUnit>(kOpelBlitz, kGermanForce, 103.0f, py, c.friendFacing);
        friendly->active = 1;
        Order(*friendly, 150.0f, py, c.friendOrder);
        friendly->commandDelay = 2.0f;
        mover->inTheWay = friendly;
        Order(*mover, 200.0f, py, 4);
        const float delay = mover->commandDelay;
        mover->ExecuteOrder();
        EXPECT_FLOAT_EQ(mover->commandDelay, delay + 4.0f);
        ASSERT_EQ(mover->waypointCount, 1) << "no way round was looked for";
        EXPECT_FLOAT_EQ(mover->waypoints[0].x, 200.0f);
        EXPECT_EQ(friendly->waypointCount, 1);
        EXPECT_EQ(friendly->waypoints[0].orderType, c.friendOrder);
        py += 100.0f;
    }
}

// A friend told to give way drives off forward when it faces away from the mover, and backs off
// when it faces the mover (the mover then lies in its own path): either way it turns the hull no
// more than the few tens of degrees the sideways step needs, and the tank gets through.
TEST_F(VehicleOrderStepTest, AFriendFacingTheMoverBacksOutOfItsWay)
{
    constexpr int kMoveCode = 20;
    constexpr int kMinuteSteps = 2400;
    struct Lane {
        const char* what;
        float truckFacing;
        float y;
        VehicleUnit* tank;
        VehicleUnit* truck;
    };
    Lane lanes[] = {{"facing away", 0.0f, 300.0f, nullptr, nullptr},
                    {"facing the tank", 180.0f, 400.0f, nullptr, nullptr}};
    AddMap(30, 30);
    battle_->stepClock = 0;
    for (Lane& lane : lanes) {
        lane.tank = Make(kPanzerIV, kGermanForce, 100.0f, lane.y);
        lane.truck = MakeAs<VehicleUnit>(kOpelBlitz, kGermanForce, 102.5f, lane.y, lane.truckFacing);
        for (VehicleUnit* v : {lane.tank, lane.truck}) {
            v->active = 1;
            v->spottedLevel = 5;
        }
        lane.tank->IssueOrder(200.0f, lane.y, kMoveCode, nullptr, true, false, false, true);
    }
    battle_->RunActionPhase(true, true);
    for (int step = 0; step <= kMinuteSteps; step += 40)
        battle_->StepReplayTo(step);
    for (const Lane& lane : lanes) {
        SCOPED_TRACE(lane.what);
        EXPECT_GT(std::hypot(lane.truck->x - 102.5f, lane.truck->y - lane.y), 4.0f) << "the truck made way";
        EXPECT_LT(std::fabs(WrapHalfTurn(lane.truck->facing - lane.truckFacing)), 60.0f)
            << "without turning round";
        EXPECT_NEAR(lane.tank->x, 200.0f, 1.0f) << "the tank got there";
        EXPECT_NEAR(lane.tank->y, lane.y, 1.0f);
    }
}

TEST_F(VehicleOrderStepTest, CoastingSlowsAndTheTurnDies)
{
    VehicleUnit* v = Make(kPanzerIV);
    v->speed = 0.01f;
    v->turnSpeed = 1.0f;
    v->CoastStep(false);
    const float slowing = 0.000375f * (Row(kPanzerIV).vehicleClass == 4 ? 1.4f : 1.0f);
    EXPECT_NEAR(v->speed, 0.01f - slowing, 1e-7f);
    EXPECT_FLOAT_EQ(v->turnSpeed, 0.988f);
    for (int i = 0; i < 100; ++i)
        v->CoastStep(false);
    EXPECT_EQ(v->speed, 0.0f);
    EXPECT_EQ(v->turnSpeed, 0.0f);
}

TEST_F(VehicleOrderStepTest, ACoastingVehicleTurnsOnceAStep)
{
    // In the vehicle's own step (a wreck that still rolls) and out of the battle, where only
    // the sight bookkeeping runs: each turns the hull by the decayed turn speed once.
    struct Case {
        const char* what;
        bool present;
    };
    for (const Case& c : {Case{"in the battle", true}, Case{"out of the battle", false}}) {
        SCOPED_TRACE(c.what);
        VehicleUnit* v = Make(kPanzerIV);
        v->active = c.present ? 1 : 0;
        v->spottedLevel = c.present ? 3 : 0;
        v->immobilised = 1;
        v->gunDestroyed = 1;
        v->facing = 10.0f;
        v->speed = 0.01f;
        v->turnSpeed = 1.0f;
        v->timeStamp = 1000;
        v->UpdateTick();
        EXPECT_NEAR(v->turnSpeed, 0.988f, 1e-6f);
        EXPECT_NEAR(v->facing, 10.988f, 1e-4f);
    }
}

TEST_F(VehicleOrderStepTest, PushedAsideAtLeastThirtyFiveDegreesOffTheLine)
{
    VehicleUnit* pusher = Make(kPanzerIV, kGermanForce, 100.0f, 100.0f);
    VehicleUnit* pushed = Make(kOpelBlitz, kUsForce, 102.0f, 100.0f);
    pusher->speed = 0.5f;
    pusher->PushAsideUnit(pushed);
    EXPECT_NEAR(pushed->x, 102.0f + std::cos(35.0f * 0.0174533f), 1e-4f);
    EXPECT_NEAR(pushed->y, 100.0f + std::sin(35.0f * 0.0174533f), 1e-4f);
    EXPECT_EQ(pushed->displaced, 1);
    EXPECT_EQ(pushed->reactionCountdown, 1200);
}

TEST_F(VehicleOrderStepTest, AMoveStepRefreshesTheTiltWithoutTurningTheDrawingMatrix)
{
    // Ground rising 2 m a cell to the east; the vehicle drives east up it.
    CellSource hill;
    hill.elevation = [](int cx, int) { return 2.0f * static_cast<float>(cx); };
    battle_->SetBattlefield(BuildMap(20, 20, hill).release());
    Renderer renderer;
    renderer.LoadIdentity();
    gRenderer = &renderer;
    SteadyVehicle* v = MakeSteady(kPanzerIV, 100.0f, 100.0f, 0.0f);
    v->fixedSpeed = 0.2f;
    Order(*v, 200.0f, 100.0f, 4);
    v->ExecuteOrder();
    gRenderer = nullptr;
    EXPECT_GT(v->pitch, 0.0f);
    EXPECT_NEAR(v->roll, 0.0f, 1e-4f);
    // Only the drawing pass turns the renderer's matrix (by the pitch, here near 3 degrees).
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(renderer.Current().m[i][j], i == j ? 1.0f : 0.0f, 1e-4f) << i << " " << j;
}

// A vehicle's order step counts in its own side's activity for the minute; turning on the spot
// to face a point does not.
TEST_F(VehicleOrderStepTest, EachOrderStepCountsInItsOwnSidesActivity)
{
    SteadyVehicle* v = MakeSteady(kPanzerIV);
    v->fixedSpeed = 0.2f;
    const SideNumber own = SideNumberOf(v->side);
    battle_->fireCounter = {};
    Order(*v, 150.0f, 100.0f, 4);
    v->ExecuteOrder();
    v->ExecuteOrder();
    EXPECT_EQ(battle_->fireCounter[own], 2);
    EXPECT_EQ(battle_->fireCounter[SideNumberOf(v->side.Other())], 0);
}

#include <cmath>

#include "VehicleFixture.h"

namespace {

class VehicleMovementTest : public VehicleFixture {
  protected:
    // A vehicle under way to a point far ahead, already at speed.
    VehicleUnit* UnderWay(int type, int32_t order)
    {
        VehicleUnit* v = Make(type);
        v->waypointCount = 1;
        v->waypoints[0].x = 400.0f;
        v->waypoints[0].y = 100.0f;
        v->waypoints[0].orderType = order;
        v->speed = 10.0f;
        return v;
    }
};

TEST_F(VehicleMovementTest, OpenGroundSpeedByClassWithoutWaypoints)
{
    struct Case {
        uint32_t vehicleClass;
        float factor;
    };
    for (const Case& c : {Case{0, 0.35f}, Case{1, 0.35f}, Case{2, 0.5f}, Case{3, 0.7f}, Case{4, 0.7f}}) {
        SCOPED_TRACE(c.vehicleClass);
        VehicleTypeRecord& row = TestType(kPanzerIV);
        row.vehicleClass = c.vehicleClass;
        VehicleUnit* v = Make(kTestType);
        v->heightAboveGround = 0.25f;
        float height = -1.0f;
        EXPECT_NEAR(v->GetMoveSpeed(&height), c.factor * RoadStep(row), 1e-7f);
        // The out value is the height above ground, as for every kind.
        EXPECT_FLOAT_EQ(height, 0.25f);
    }
}

TEST_F(VehicleMovementTest, ASteepClimbAllButStopsAndReversingDownIsNotSlowed)
{
    VehicleUnit* v = Make(kPanzerIV);
    const float flat = v->GetMoveSpeed(nullptr);
    v->pitch = 35.0f;
    const float climbing = v->GetMoveSpeed(nullptr);
    EXPECT_GE(climbing, 0.0f);
    EXPECT_LT(climbing, 0.0001f * flat);
    v->pitch = 20.0f;
    EXPECT_NEAR(v->GetMoveSpeed(nullptr), flat * (35.0f - 8.4418f * std::pow(20.0f, 0.4f)) / 35.0f, 1e-7f);

    VehicleUnit* reversing = UnderWay(kPanzerIV, 10);
    const float level = reversing->GetMoveSpeed(nullptr);
    reversing->pitch = 35.0f;
    EXPECT_GT(level, 0.0f);
    EXPECT_FLOAT_EQ(reversing->GetMoveSpeed(nullptr), level);
    EXPECT_TRUE(reversing->IsReversing());
}

TEST_F(VehicleMovementTest, ALoadWithoutItsCrewBarelyMoves)
{
    VehicleTypeRecord& row = TestType(kOpelBlitz);
    row.vehicleClass = 5;
    VehicleUnit* load = Make(kTestType);
    EXPECT_NEAR(load->GetMoveSpeed(nullptr), RoadStep(row) * 0.5f * 0.0001f, 1e-10f);
    load->AddPassenger(MakeTeam(4, 2));
    EXPECT_NEAR(load->GetMoveSpeed(nullptr), RoadStep(row) * 0.5f, 1e-7f);
}

TEST_F(VehicleMovementTest, OnlyTheFullSpeedOrderReachesTheTerrainSpeed)
{
    const float terrain = 0.7f * RoadStep(Row(kPanzerIV));
    for (int32_t order : {1, 2, 3, 4, 5, 10, 11, 12, 13}) {
        SCOPED_TRACE(order);
        VehicleUnit* v = UnderWay(kPanzerIV, order);
        const float s = v->GetMoveSpeed(nullptr);
        if (order == 4)
            EXPECT_FLOAT_EQ(s, terrain);
        else
            EXPECT_LE(s, 0.8f * terrain + 1e-7f);
    }
    // Standing still, acceleration holds the first step to a fraction of it.
    VehicleUnit* standing = UnderWay(kPanzerIV, 4);
    standing->speed = 0.0f;
    EXPECT_LT(standing->GetMoveSpeed(nullptr), 0.01f * terrain);
}

TEST_F(VehicleMovementTest, AVehicleTheEnemyHasNotFoundAcceleratesAsOneItHas)
{
    // Whether the enemy has identified a vehicle must not change how it drives.
    VehicleUnit* seen = UnderWay(kPanzerIV, 4);
    seen->speed = 0.0f;
    const float first = seen->GetMoveSpeed(nullptr);
    EXPECT_GT(first, 0.0f);
    VehicleUnit* unseen = UnderWay(kPanzerIV, 4);
    unseen->speed = 0.0f;
    unseen->spottedLevel = 0;
    EXPECT_FLOAT_EQ(unseen->GetMoveSpeed(nullptr), first);
}

TEST_F(VehicleMovementTest, TerrainFactorsByClass)
{
    struct Case {
        int32_t terrain;
        int32_t vehicleClass;
        bool sideZeroLate;
        float factor;
        int32_t bonus;
    };
    for (const Case& c :
         {Case{41, 4, true, 0.06f, 1}, Case{41, 4, false, 0.0f, 1}, Case{41, 3, true, 0.0f, 1},
          Case{13, 0, false, 0.65f, -2}, Case{8, 4, false, 0.125f, 4}, Case{8, 3, false, 0.0f, 4},
          Case{44, 0, false, 0.0f, 0}, Case{44, 1, false, 0.05f, 0}, Case{14, 2, false, 1.0f, -99},
          Case{21, 4, false, 0.0f, -99}, Case{70, 4, false, 1.0f, -99}, Case{20, 4, false, 0.15f, 2},
          Case{6, 4, false, 0.075f, 4}}) {
        const VehicleTerrainFactor f =
            VehicleTerrainSpeedFactor(c.terrain, c.vehicleClass, 2.0f, c.sideZeroLate, 2);
        EXPECT_NEAR(f.factor, c.factor, 1e-6f) << c.terrain << " class " << c.vehicleClass;
        EXPECT_EQ(f.bonus, c.bonus) << c.terrain;
    }
    EXPECT_EQ(VehicleTerrainSpeedFactor(4, 4, 1.0f, false, 1).bonus, 3);
    EXPECT_EQ(VehicleTerrainSpeedFactor(4, 4, 1.0f, false, 2).bonus, 2);
    EXPECT_EQ(VehicleTerrainSpeedFactor(15, 4, 1.0f, false, 1).bonus, 2);
    EXPECT_EQ(VehicleTerrainSpeedFactor(15, 4, 1.0f, false, 5).bonus, 0);
}

TEST_F(VehicleMovementTest, TheGoingOfTheGround)
{
    // Firm ground, or a bonus that keeps the ground out, leaves the speed whole.
    EXPECT_FLOAT_EQ(GroundGoingFactor(0, 15.0f, 0), 1.0f);
    EXPECT_FLOAT_EQ(GroundGoingFactor(8, 15.0f, -99), 1.0f);
    // Softer ground and heavier pressure cost more.
    EXPECT_LT(GroundGoingFactor(5, 15.0f, 0), GroundGoingFactor(4, 15.0f, 0));
    EXPECT_LT(GroundGoingFactor(4, 16.0f, 0), GroundGoingFactor(4, 12.0f, 0));
    EXPECT_GT(GroundGoingFactor(5, 16.0f, 4), 0.0f);
}

TEST_F(VehicleMovementTest, APillboxNeverMovesOutsideSetUp)
{
    VehicleUnit* pillbox = Make(kPillbox);
    EXPECT_EQ(pillbox->GetMoveSpeed(nullptr), 0.0f);
    battle_->inSetup = 1;
    EXPECT_FLOAT_EQ(pillbox->GetMoveSpeed(nullptr), 0.0001f);
}

TEST_F(VehicleMovementTest, ATankBacksAwayFromAThreatBehindIt)
{
    VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 100.0f, 100.0f);
    VehicleUnit* enemy = Make(kSherman, kUsForce, 300.0f, 100.0f);
    tank->waypointCount = 2;
    tank->waypoints[0].x = 50.0f;
    tank->waypoints[0].y = 100.0f;
    tank->waypoints[1].x = 50.0f;
    tank->waypoints[1].y = 150.0f;
    tank->SetMovementOrder(enemy, 1, false, 0.0f, 0.0f);
    EXPECT_EQ(tank->waypoints[0].orderType, 10);
    EXPECT_EQ(tank->waypoints[1].orderType, 1);
    tank->SetMovementOrder(enemy, 1, true, 200.0f, 100.0f);
    EXPECT_EQ(tank->waypointCount, 3);
    EXPECT_FLOAT_EQ(tank->waypoints[0].x, 200.0f);
    EXPECT_EQ(tank->waypoints[0].orderType, 1);
}

TEST_F(VehicleMovementTest, TurnRateTrackPhasesAndTilt)
{
    VehicleUnit* tank = Make(kPanzerIV);
    EXPECT_GT(tank->GetTurnRate(), 0.0f);
    tank->immobilised = 1;
    EXPECT_EQ(tank->GetTurnRate(), 0.0f);
    EXPECT_FLOAT_EQ(VehicleUnit::TerrainTurnFactor(21), 0.5f);
    EXPECT_FLOAT_EQ(VehicleUnit::TerrainTurnFactor(47), 0.4f);
    EXPECT_FLOAT_EQ(VehicleUnit::TerrainTurnFactor(0), 1.0f);

    tank->turretAngle = 45.0f;
    tank->pitch = 10.0f;
    tank->roll = 0.0f;
    // Without a map the ground is level: pitch and roll are taken again as 0.
    EXPECT_EQ(tank->GetTiltAlongTurret(), 0.0f);
    EXPECT_EQ(tank->pitch, 0.0f);
}

TEST_F(VehicleMovementTest, TheTurretTurnsWithTheHullWhateverStepsTheFrameCovered)
{
    struct Case {
        int32_t lastStep;
        int32_t step;
        int32_t now;
        float angle;
        float rate;
        float expected;
    };
    // Ten steps at 0.5 degrees a step turn the turret 5 degrees; past 180 it comes round to the
    // other side; the frame that runs past the minute's end (step 2,400 shown at 2,410) turns it
    // to where the minute's last step put it, as a frame that stopped at step 2,400 would.
    for (const Case& c :
         {Case{90, 100, 100, 0.0f, 0.5f, 5.0f}, Case{90, 100, 100, 178.0f, 0.5f, -177.0f},
          Case{90, 100, 100, -178.0f, -0.5f, 177.0f}, Case{2390, 2400, 2410, 30.0f, 0.5f, 35.0f}}) {
        SCOPED_TRACE(c.now);
        VehicleUnit* v = Make(kPanzerIV);
        v->lastStep = static_cast<uint32_t>(c.lastStep);
        v->turretAngle = c.angle;
        v->turretTurnRate = c.rate;
        v->AdvanceMotion(c.step, c.now, c.now - c.lastStep);
        EXPECT_NEAR(v->turretAngle, c.expected, 1e-4f);
    }
}

TEST_F(VehicleMovementTest, TheTracksOfATurningTankRunAtDifferentSpeeds)
{
    struct Case {
        uint32_t vehicleClass;
        float speed;
        float turn;
        float left;
        float right;
    };
    // Per step: a tracked vehicle's tracks run 0.22 x the turn rate slower and faster than the
    // hull; a track that would run backwards stands; other classes run both at the hull's speed.
    for (const Case& c : {Case{4, 0.1f, 0.2f, 0.1f - 0.044f, 0.1f + 0.044f}, Case{4, 0.1f, 1.0f, 0.0f, 0.32f},
                          Case{4, -0.1f, 1.0f, -0.32f, 0.0f}, Case{3, 0.1f, 1.0f, 0.1f, 0.1f},
                          Case{4, 0.1f, 0.0f, 0.1f, 0.1f}}) {
        SCOPED_TRACE(testing::Message() << c.vehicleClass << " " << c.speed << " " << c.turn);
        TestType(kPanzerIV).vehicleClass = c.vehicleClass;
        VehicleUnit* v = Make(kTestType);
        v->lastStep = 9;
        v->speed = c.speed;
        v->turnSpeed = c.turn;
        v->AdvanceMotion(10, 10, 1);
        // One step at the lowest detail: times 1.41.
        EXPECT_NEAR(v->trackPhases[0], c.left * 1.41f, 1e-5f);
        EXPECT_NEAR(v->trackPhases[1], c.right * 1.41f, 1e-5f);
    }
}

} // namespace

namespace {

class VehicleBlockingTest : public VehicleFixture {};

TEST_F(VehicleBlockingTest, AStandingVehicleAheadIsPushedOrStopsTheMover)
{
    VehicleUnit* mover = Make(kPanzerIV, kGermanForce, 100.0f, 100.0f);
    const float free = mover->GetMoveSpeed(nullptr);
    // A standing wreck of a heavier type in the way: the mover pushes it.
    VehicleUnit* wreck = Make(kOpelBlitz, kUsForce, 101.0f, 100.0f);
    wreck->active = 0;
    const float own = static_cast<float>(Row(kPanzerIV).weight);
    const float other = static_cast<float>(Row(kOpelBlitz).weight);
    EXPECT_NEAR(mover->GetMoveSpeed(nullptr), free * own / (own + 6.0f * other), 1e-7f);
    // Types without weight push without a loss rather than dividing by nothing.
    Row(kPanzerIV).weight = 0;
    Row(kOpelBlitz).weight = 0;
    EXPECT_NEAR(mover->GetMoveSpeed(nullptr), free, 1e-7f);
    Row(kPanzerIV).weight = static_cast<int16_t>(own);
    Row(kOpelBlitz).weight = static_cast<int16_t>(other);
    // A friendly vehicle able to move blocks the way, whether or not the enemy has found it.
    wreck->active = 1;
    wreck->spottedLevel = 0;
    wreck->side = mover->side;
    EXPECT_EQ(mover->GetMoveSpeed(nullptr), 0.0f);
}

TEST_F(VehicleBlockingTest, HowAVehicleStandsInTheWayOfAnother)
{
    // Weights: the mover 20 t; the vehicle in the way 10, 25 or 40 t.
    Row(kPanzerIV).weight = 20;
    for (int type : {kOpelBlitz, kSherman, kCckw})
        Row(type).weight = 10;
    Row(kSherman).weight = 25;
    Row(kCckw).weight = 40;
    struct Case {
        const char* what;
        int type;
        bool enemy;
        bool active;
        float dx;
        int32_t relation;
    };
    for (const Case& c : {
             // A pillbox is never got past.
             Case{"pillbox", kPillbox, true, true, 2.0f, 3},
             // A standing wreck is pushed aside, unless it is half as heavy again as the mover.
             Case{"light wreck", kOpelBlitz, true, false, 2.0f, 1},
             Case{"heavier wreck", kSherman, true, false, 2.0f, 1},
             Case{"much heavier wreck", kCckw, true, false, 2.0f, 2},
             // A vehicle that can move: a friend, or an enemy at least as heavy, blocks the way; a
             // lighter enemy is pushed.
             Case{"friend", kOpelBlitz, false, true, 2.0f, 3},
             Case{"lighter enemy", kOpelBlitz, true, true, 2.0f, 1},
             Case{"heavier enemy", kSherman, true, true, 2.0f, 3},
             // More than 3 m off on either axis it is not in the way at all.
             Case{"beyond reach", kPillbox, true, true, 3.5f, 0},
         }) {
        SCOPED_TRACE(c.what);
        VehicleUnit* mover = Make(kPanzerIV, kGermanForce, 500.0f, 500.0f);
        VehicleUnit* other = Make(c.type, c.enemy ? kUsForce : kGermanForce, 500.0f + c.dx, 500.0f);
        other->active = c.active ? 1 : 0;
        EXPECT_EQ(other->ClassifyBlocker(mover), c.relation);
        other->removed = 1;
        EXPECT_EQ(other->ClassifyBlocker(mover), 0) << "removed";
        mover->removed = 1;
        other->removed = 2;
    }
}

TEST_F(VehicleBlockingTest, AVehicleThatIsMovingItselfBlocksOnlyAheadOfTheMover)
{
    VehicleUnit* mover = Make(kPanzerIV, kGermanForce, 500.0f, 500.0f);
    VehicleUnit* ahead = Make(kPillbox, kUsForce, 502.0f, 500.5f);
    VehicleUnit* beside = Make(kPillbox, kUsForce, 500.0f, 502.0f);
    for (VehicleUnit* v : {ahead, beside}) {
        v->waypointCount = 2;
        v->waypoints[0].orderType = v->waypoints[1].orderType = 1;
    }
    // Orders being plotted: a vehicle with a path of its own is in no one's way.
    EXPECT_EQ(ahead->ClassifyBlocker(mover), 0);
    // While the minute is computed it is, when it lies within 70 degrees of the mover's heading
    // (the other way round while the mover reverses).
    battle_->computing = 1;
    EXPECT_EQ(ahead->ClassifyBlocker(mover), 3);
    EXPECT_EQ(beside->ClassifyBlocker(mover), 0);
    mover->waypointCount = 1;
    mover->waypoints[0].orderType = 10;
    EXPECT_EQ(ahead->ClassifyBlocker(mover), 0);
    mover->facing = 180.0f;
    EXPECT_EQ(ahead->ClassifyBlocker(mover), 3);
    battle_->computing = 0;
}

} // namespace

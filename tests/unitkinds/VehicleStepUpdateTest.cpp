#include <cmath>
#include <cstring>

#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "tests/unitkinds/VehicleStepFixture.h"
#include "units/UnitDistance.h"
#include "units/fire/RoundBlast.h"

class VehicleStepUpdateTest : public VehicleStepFixture {
  protected:
    // A German vehicle of the type, in play, at (px, py) or, without a place, where Make puts it.
    VehicleUnit* MakeActive(int type, float px = -1.0f, float py = 100.0f)
    {
        VehicleUnit* vehicle = Make(type, kGermanForce, px, py);
        vehicle->active = 1;
        return vehicle;
    }
    // A team of the men on the side against the vehicle's, at (px, py).
    InfantryUnit* MakeEnemyTeam(const VehicleUnit& vehicle, int men, float px, float py)
    {
        InfantryUnit* team = MakeTeam(men, 1, px, py);
        team->side = SideByte(static_cast<uint8_t>(1 - vehicle.side.Raw()));
        return team;
    }
    struct CarrierAndSquad {
        VehicleUnit* carrier;
        InfantryUnit* squad;
    };
    // A carrier without a main gun at (100, 100) on a plain move east, its target an enemy rifle
    // squad (category 1) 80 m ahead on its way: where it may halt to rake the squad.
    CarrierAndSquad GunlessCarrierWithASquadAhead()
    {
        TestType(kPanzerIV).mainWeapon = kNoWeapon;
        VehicleUnit* carrier = Make(kTestType, kGermanForce, 100.0f, 100.0f);
        InfantryUnit* squad = MakeEnemyTeam(*carrier, 6, 180.0f, 100.0f);
        gInfantryTypeTable.FindMutable(squad->typeIndex)->category = 1;
        carrier->target = squad;
        Order(*carrier, 300.0f, 100.0f, 11);
        return {carrier, squad};
    }
};

TEST_F(VehicleStepUpdateTest, IntentsCombineByTheTable)
{
    VehicleUnit* v = Make(kPanzerIV);
    const int expected[3][4] = {{0, 0, 1, 1}, {2, 3, 4, 4}, {2, 5, 5, 4}};
    for (int fire = 0; fire < 3; ++fire)
        for (int move = 0; move < 4; ++move)
            EXPECT_EQ(v->CombineIntents(fire, move), expected[fire][move]) << fire << "," << move;
}

TEST_F(VehicleStepUpdateTest, AGunlessCarrierHaltsToRakeCloseInfantry)
{
    const auto [v, squad] = GunlessCarrierWithASquadAhead();
    ASSERT_TRUE(v->HasUsableSecondary(true));
    struct Case {
        const char* what;
        float px, py;
        int order;
        int mode;
    };
    const Case cases[] = {
        {"80 m ahead", 180.0f, 100.0f, 11, 2},
        {"30 m ahead: too close", 130.0f, 100.0f, 11, 4},
        {"150 m ahead: too far", 250.0f, 100.0f, 11, 4},
        {"45 degrees off", 100.0f + 80.0f * 0.7071f, 100.0f + 80.0f * 0.7071f, 11, 4},
        {"another order", 180.0f, 100.0f, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        squad->x = c.px;
        squad->y = c.py;
        v->waypoints[0].orderType = c.order;
        EXPECT_EQ(v->CombineIntents(1, 2), c.mode);
        EXPECT_EQ(v->CombineIntents(1, 3), c.mode);
        EXPECT_EQ(v->CombineIntents(2, 3), 4);
    }
}

TEST_F(VehicleStepUpdateTest, ALoneCrewmanNeverClearsTheGunBlock)
{
    GunOnlyType();
    VehicleUnit* v = MakeActive(kTestType);
    v->ammunition[0] = 10;
    v->fireBlockTime = 30.0f;
    v->casualties = v->Type().crew - 1;
    ASSERT_EQ(v->GetRemainingMen(), 1);
    ASSERT_FALSE(v->HasUsableSecondary(false));
    for (int i = 0; i < 100; ++i)
        v->StepUpdate();
    EXPECT_FLOAT_EQ(v->fireBlockTime, 30.0f);
    EXPECT_FALSE(v->HasAmmunition());

    v->casualties = v->Type().crew - 2;
    for (int i = 0; i < 100; ++i)
        v->StepUpdate();
    EXPECT_NEAR(v->fireBlockTime, 30.0f - 2.5f, 1e-3f);
    EXPECT_TRUE(v->HasAmmunition());
}

TEST_F(VehicleStepUpdateTest, AWreckedGunTurnsEngageFromHaltIntoHold)
{
    VehicleUnit* v = Make(kPanzerIV);
    Order(*v, 300.0f, 100.0f, 13);
    EXPECT_EQ(v->GetMoveIntent(), 2);
    v->fireBlockTime = 5.0f;
    EXPECT_EQ(v->GetMoveIntent(), 1);
    EXPECT_EQ(v->waypointCount, 1);
    v->fireBlockTime = 0.0f;
    v->gunDestroyed = 1;
    EXPECT_EQ(v->GetMoveIntent(), 1);
    EXPECT_EQ(v->waypointCount, 0);
}

TEST_F(VehicleStepUpdateTest, ALimitedMountNeverSwingsThroughTheRear)
{
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.traverseClass = 5;
    row.leftTraverse = 30;
    row.rightTraverse = 30;
    struct Case {
        const char* what;
        float start;
        float bearing;
        float end;
    };
    const Case cases[] = {
        {"from the left to far right", -25.0f, 150.0f, 30.0f},
        {"from the right to far left", 25.0f, -150.0f, -30.0f},
        {"straight behind", 0.0f, 180.0f, 30.0f},
        {"within the arc", -20.0f, 20.0f, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VehicleUnit* v = Make(kTestType);
        v->turretAngle = c.start;
        const float tx = v->x + 100.0f * std::cos(c.bearing * 0.0174533f);
        const float ty = v->y + 100.0f * std::sin(c.bearing * 0.0174533f);
        for (int i = 0; i < 2000; ++i) {
            v->TraverseTurretToward(tx, ty);
            v->AdvanceTurret();
            ASSERT_GE(v->turretAngle, -30.001f);
            ASSERT_LE(v->turretAngle, 30.001f);
        }
        // The mount stops where a further step would leave its arc; straight behind, either
        // edge will do.
        if (c.bearing == 180.0f)
            EXPECT_NEAR(std::fabs(v->turretAngle), c.end, v->TurretTraverseRate() + 1e-3f);
        else
            EXPECT_NEAR(v->turretAngle, c.end, v->TurretTraverseRate() + 1e-3f);
    }
}

// The assault gun's row laid 11 degrees to the left and 5 to the right. The gun follows a point
// on either side only as far as that side's limit, and stops there just where the gun's own
// bearing test says it no longer bears; a rear-facing mount (a negative left limit) looks back
// along the hull, so its left is the hull's right.
TEST_F(VehicleStepUpdateTest, AnUnevenlyLimitedGunFollowsAPointOnlyAsFarAsThatSidesLimit)
{
    constexpr int kAssaultGun = 4;
    ASSERT_EQ(Row(kAssaultGun).traverseClass, 5u);
    VehicleTypeRecord& row = TestType(kAssaultGun);
    row.rightTraverse = 5;
    struct Case {
        const char* what;
        int16_t left;
        float heading; // of the point from the gun, counter-clockwise from east
        float end;     // the gun's angle to the hull where it comes to rest
    };
    const Case cases[] = {
        {"8 to the left, within 11", 11, 8.0f, 8.0f},
        {"30 to the left, stops at 11", 11, 30.0f, 11.0f},
        {"3 to the right, within 5", 11, 357.0f, -3.0f},
        {"30 to the right, stops at 5", 11, 330.0f, -5.0f},
        {"rear mount, 8 to its left", -11, 188.0f, 188.0f - 360.0f},
        {"rear mount, 30 to its left, stops at 11", -11, 210.0f, 191.0f - 360.0f},
        {"rear mount, 30 to its right, stops at 5", -11, 150.0f, 175.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        row.leftTraverse = c.left;
        VehicleUnit* v = Make(kTestType, kGermanForce, 500.0f, 500.0f);
        ASSERT_FLOAT_EQ(v->facing, 0.0f);
        const float r = c.heading * 3.14159265f / 180.0f;
        const float tx = v->x + 100.0f * std::cos(r);
        const float ty = v->y + 100.0f * std::sin(r);
        for (int i = 0; i < 2000; ++i) {
            v->TraverseTurretToward(tx, ty);
            v->AdvanceTurret();
        }
        EXPECT_NEAR(v->turretAngle, c.end, v->TurretTraverseRate() + 1e-3f);
        EXPECT_NEAR(v->ComputeHeading(), std::fmod(c.end + 360.0f, 360.0f), v->TurretTraverseRate() + 1e-3f);
        EXPECT_TRUE(v->CanBearOn(500.0f + 100.0f * std::cos(v->ComputeHeading() * 3.14159265f / 180.0f),
                                 500.0f + 100.0f * std::sin(v->ComputeHeading() * 3.14159265f / 180.0f),
                                 false))
            << "where the gun rests it bears";
    }
}

TEST_F(VehicleStepUpdateTest, AGoodShotFromHereMakesTheVehicleStopToFire)
{
    auto* v = MakeAs<ScoredVehicle>(kPanzerIV);
    VehicleUnit* enemy = Make(kSherman, kUsForce, 600.0f, 100.0f);
    v->target = enemy;
    ASSERT_NE(v->ChooseAmmunition(enemy, 0), 11);
    for (float score : {0.1f, 0.15f, 0.5f}) {
        v->fixedScore = score;
        EXPECT_EQ(v->GetFireIntent(2), score >= 0.15f ? 2 : 1) << score;
    }
    EXPECT_EQ(v->GetFireIntent(3), 1);
    v->target = nullptr;
    EXPECT_EQ(v->GetFireIntent(2), 0);
    v->areaTarget = 1;
    EXPECT_EQ(v->GetFireIntent(2), 1);
}

TEST_F(VehicleStepUpdateTest, ShotsByRange)
{
    SeedRandom(7);
    for (float d : {0.0f, 100.0f, 300.0f}) {
        const int32_t n = VehicleUnit::ShotsForRange(d);
        const float base = 0.0003188f * d * d - 0.003397f * d + 0.7266f;
        EXPECT_GE(n, std::max(1, static_cast<int32_t>(std::lround(base))));
        EXPECT_LE(n, std::max(1, static_cast<int32_t>(std::lround(base + 1.0f))));
    }
}

TEST_F(VehicleStepUpdateTest, HooksRefillMomentumAndFiringWeapon)
{
    // Level 5 of a full load of 12: 3 come back, never beyond a third, never below what is held.
    EXPECT_EQ(VehicleUnit::RefilledRounds(0, 12, 5), 3);
    EXPECT_EQ(VehicleUnit::RefilledRounds(4, 12, 5), 4);
    EXPECT_EQ(VehicleUnit::RefilledRounds(0, 12, 0), 12);
    EXPECT_EQ(VehicleUnit::RefilledRounds(5, 12, 3), 9);
    EXPECT_EQ(VehicleUnit::RefilledRounds(0, 12, 4), 4);
    EXPECT_EQ(VehicleUnit::RefilledRounds(12, 12, 2), 12);

    struct Case {
        const char* what;
        float speed;
        uint8_t movingAndTurning;
        int order;
        int waypoints;
    };
    const Case cases[] = {
        {"moving straight", 0.3f, 0, 4, 2},
        {"reversing", 0.3f, 0, 10, 2},
        {"stopped", 0.0f, 0, 4, 1},
        {"moving and turning", 0.3f, 1, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VehicleUnit* v = Make(kPanzerIV);
        v->speed = c.speed;
        v->movingAndTurning = c.movingAndTurning;
        Order(*v, v->x + 100.0f, v->y, c.order);
        v->BeginActionPhase();
        ASSERT_EQ(v->waypointCount, c.waypoints);
        if (c.waypoints == 2) {
            EXPECT_NEAR(v->waypoints[0].x, v->x + (c.order == 10 ? -0.3f : 0.3f), 1e-4f);
            EXPECT_EQ(v->waypoints[0].orderType, c.order);
            EXPECT_EQ(v->waypoints[1].x, v->x + 100.0f);
        }
    }

    TestType(kPanzerIV).mainWeapon = kNoWeapon;
    VehicleUnit* unarmed = Make(kTestType);
    EXPECT_FALSE(unarmed->HasFiringWeapon(true, true));
    EXPECT_TRUE(Make(kPanzerIV)->HasFiringWeapon(false, true));
}

TEST_F(VehicleStepUpdateTest, MovingHooks)
{
    VehicleUnit* v = Make(kPanzerIV);
    v->bogged = 1;
    EXPECT_FALSE(v->CanMoveNow());
    EXPECT_TRUE(v->CanMoveAtAll());
    EXPECT_EQ(v->bogged, 1);
    v->haltToggle = 1;
    EXPECT_FALSE(v->CanMoveAtAll());
    v->facing = 350.0f;
    v->turretAngle = 20.0f;
    EXPECT_FLOAT_EQ(v->GetHeading(), 10.0f);
    v->speed = 0.2f;
    v->turnSpeed = 1.0f;
    v->SettleTick(1);
    EXPECT_EQ(v->movingAndTurning, 1);
    v->ClearWaypoints();
    EXPECT_EQ(v->movingAndTurning, 0);
}

TEST_F(VehicleStepUpdateTest, TheCloseDefenceWeaponLobsItsBombAmongCloseInfantry)
{
    AddMap(20, 20);
    VehicleUnit* v = MakeActive(kPanzerIV, 200.0f, 200.0f);
    v->buttonedUp = 1;
    InfantryUnit* team = MakeEnemyTeam(*v, 6, 215.0f, 205.0f);
    team->active = 1;
    team->spottedLevel = 3;
    for (int shot = 0; shot < 20; ++shot) {
        SCOPED_TRACE(shot);
        const int events = battle_->EventList().Count();
        const int items = battle_->TimedItems(0).Count();
        v->FireCloseDefenceWeapon();
        ASSERT_EQ(battle_->TimedItems(0).Count(), items + 1);
        auto* item = static_cast<ShotRecord*>(battle_->TimedItems(0).GetAt(items));
        EXPECT_EQ(item->shotKind, 4);
        EXPECT_EQ(item->weapon, 189);
        EXPECT_EQ(item->shooter, v);
        EXPECT_LE(std::fabs(item->landingX - team->x), 10.0f);
        EXPECT_LE(std::fabs(item->landingY - team->y), 10.0f);
        EXPECT_TRUE(std::fabs(item->landingX - v->x) >= 4.0f || std::fabs(item->landingY - v->y) >= 4.0f);
        ASSERT_NE(item->projectileEvent, nullptr);
        const BattleEvent& flight = *item->projectileEvent;
        EXPECT_EQ(flight.kind, BattleEvent::EventShot);
        EXPECT_EQ(flight.shooter, v);
        EXPECT_EQ(flight.targetUnit, team);
        EXPECT_FLOAT_EQ(flight.x, v->x);
        EXPECT_FLOAT_EQ(flight.spread, RoundBlastFalloff(189, 0));
        EXPECT_GT(battle_->EventList().Count(), events + 1);
    }
    // Nobody within 40 m: nothing is fired.
    team->x = 260.0f;
    const int items = battle_->TimedItems(0).Count();
    v->FireCloseDefenceWeapon();
    EXPECT_EQ(battle_->TimedItems(0).Count(), items);
}

TEST_F(VehicleStepUpdateTest, AStepWithoutAShotClearsTheFiredFlag)
{
    VehicleUnit* v = MakeActive(kPanzerIV);
    v->firedThisStep = 1;
    v->StepUpdate();
    EXPECT_EQ(v->firedThisStep, 0);
}

TEST_F(VehicleStepUpdateTest, EachStepRunsTheMountsUnlessTheCrewIsLeavingWhichCountsDown)
{
    VehicleTypeRecord& row = TestType(kPanzerIV);
    ASSERT_NE(row.mg1SmallArm, kNoArm);
    row.mg1Count = 1;
    VehicleUnit* v = MakeActive(kTestType);
    v->specialRounds[0] = v->specialRounds[1] = v->specialRounds[2] = 200;
    ASSERT_GT(v->UsableGunsMount0(), 0);
    // Nothing in sight: the hull mount looks, finds nothing and looks again a second later.
    v->dutyTimers[0] = 0.0f;
    v->StepUpdate();
    EXPECT_FLOAT_EQ(v->dutyTimers[0], 1.0f);
    v->StepUpdate();
    EXPECT_NEAR(v->dutyTimers[0], 0.975f, 1e-5f);

    // A crew leaving: the countdown runs down a step at a time, the mounts stand still, and the
    // crew is out when it reaches 0.
    v->dutyTimers[0] = 0.0f;
    v->bailOutDelay = 3;
    v->StepUpdate();
    EXPECT_EQ(v->bailOutDelay, 2);
    EXPECT_FLOAT_EQ(v->dutyTimers[0], 0.0f);
    v->StepUpdate();
    EXPECT_EQ(v->bailOutDelay, 1);
    EXPECT_EQ(v->active, 1);
    v->StepUpdate();
    EXPECT_EQ(v->bailOutDelay, -1);
    EXPECT_EQ(v->active, 0);
    EXPECT_EQ(v->abandoned, 1);
}

TEST_F(VehicleStepUpdateTest, DistancesToInfantryAreTakenEyeToEye)
{
    // A gunless carrier halts to rake infantry more than 40 m and at most 125 m off, eye to eye: its
    // crew looks out 0.5 m above the hull, so men 39.999 m off across flat ground are just beyond
    // 40 m and men 124.9995 m off just beyond 125 m.
    const auto [v, squad] = GunlessCarrierWithASquadAhead();
    ASSERT_TRUE(v->HasUsableSecondary(true));
    ASSERT_FLOAT_EQ(v->GetEyeHeightOffset() - squad->GetEyeHeightOffset(), 0.5f);
    const struct {
        float ground;
        int mode;
    } cases[] = {{39.999f, 2}, {39.99f, 4}, {124.999f, 2}, {124.9995f, 4}};
    for (const auto& c : cases) {
        squad->x = 100.0f + c.ground;
        EXPECT_EQ(v->CombineIntents(1, 2), c.mode) << c.ground;
    }
}

TEST_F(VehicleStepUpdateTest, AnArmouredVehicleStaysPutWhileItsTargetCanReachItEyeToEye)
{
    // The target: a gun team with a 100 m gun, on the upper floor of a building (6 m up); its reach
    // for this test is 1.3 x 100 = 130 m, measured from its eyes to the tank's, 0.5 m above the hull.
    WeaponRecord& gun = TestRow(gWeaponTable, 150);
    gun.kind = 2;
    gun.minRange = 0.0f;
    gun.maxRange = 100.0f;
    struct Case {
        float ground;
        bool withinReach;
    };
    // Eye to eye: sqrt(129.8^2 + 5.5^2) = 129.92, sqrt(129.95^2 + 5.5^2) = 130.07.
    const Case cases[] = {{129.8f, true}, {129.95f, false}, {140.0f, false}};
    for (const Case& c : cases) {
        VehicleUnit* v = MakeActive(kPanzerIV, 100.0f, 100.0f);
        InfantryUnit* team = MakeEnemyTeam(*v, 4, 100.0f + c.ground, 100.0f);
        gInfantryTypeTable.FindMutable(team->typeIndex)->weapon = 150;
        team->heightAboveGround = 1.0f;
        ASSERT_NEAR(team->GetElevation() - v->GetElevation(), 6.0f, 1e-4f);
        ASSERT_TRUE(team->HasAnyWeaponMount(0));
        v->target = team;
        v->rangeQuietTimer = 0;
        v->StepUpdate();
        EXPECT_EQ(v->rangeQuietTimer > 0, c.withinReach) << c.ground;
        v->target = nullptr;
        v->active = 0;
        team->active = 0;
    }
}

TEST_F(VehicleStepUpdateTest, TheCloseDefenceWeaponReachesFortyMetresEyeToEye)
{
    AddMap(20, 20);
    VehicleUnit* v = MakeActive(kPanzerIV, 200.0f, 200.0f);
    v->buttonedUp = 1;
    InfantryUnit* team = MakeEnemyTeam(*v, 6, 200.0f, 240.0f);
    team->active = 1;
    const float eyeRise =
        v->GetElevation() + v->GetEyeHeightOffset() - (team->GetElevation() + team->GetEyeHeightOffset());
    const float groundRise = v->GetElevation() - team->GetElevation();
    // The crew looks out above the men: measured between the eyes the team is farther off.
    ASSERT_GT(eyeRise * eyeRise - groundRise * groundRise, 0.2f);
    struct Case {
        const char* what;
        float eyeToEye;
        bool fires;
    };
    const Case cases[] = {
        {"39.99 m eye to eye", 39.99f, true},
        {"40.002 m eye to eye, under 40 m between the elevations", 40.002f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        team->y = v->y + std::sqrt(c.eyeToEye * c.eyeToEye - eyeRise * eyeRise);
        ASSERT_NEAR(UnitEyeDistance(*v, *team), c.eyeToEye, 1e-3f);
        const int items = battle_->TimedItems(0).Count();
        v->FireCloseDefenceWeapon();
        EXPECT_EQ(battle_->TimedItems(0).Count(), items + (c.fires ? 1 : 0));
    }
}

TEST_F(VehicleStepUpdateTest, AnOpenCrewDropsATargetHeldSinceTheTurnBeganThatItCannotSee)
{
    // A ridge 40 m high across the middle of the map, between the vehicle and its target.
    CellSource ridge;
    ridge.elevation = [](int cx, int) { return cx == 9 || cx == 10 ? 40.0f : 0.0f; };
    battle_->SetBattlefield(BuildMap(20, 20, ridge).release());
    VehicleUnit* v = MakeActive(kPanzerIV, 40.0f, 100.0f);
    VehicleUnit* enemy = Make(kSherman, kUsForce, 340.0f, 100.0f);
    enemy->active = 1;
    ASSERT_FALSE(v->CanSeeUnit(enemy, nullptr));
    struct Case {
        const char* what;
        bool heldAtTurnStart;
        bool ordered;
        bool dropped;
    };
    const Case cases[] = {
        {"held since the turn began", true, false, true},
        {"held since the turn began and ordered again", true, true, true},
        {"newly ordered this turn", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        v->buttonedUp = 0;
        bool buttoned = true;
        ASSERT_TRUE(v->CanUseTopWeapon(&buttoned));
        v->target = enemy;
        v->turnStartTarget = c.heldAtTurnStart ? enemy : nullptr;
        v->orderedTarget = c.ordered ? enemy : nullptr;
        ASSERT_TRUE(v->HasUsableWeaponForTarget(false));
        v->BeginActionPhase();
        EXPECT_EQ(v->target == nullptr, c.dropped);
    }
}

// A tank told only to turn toward an enemy holds while its turret bears and its gun is as good as
// ready: the aim it takes at a new target does not keep it turning, the reload after a shot does.
TEST_F(VehicleStepUpdateTest, ARotateOnlyTankHoldsOnceItsTurretBearsAndItsGunIsNearlyReady)
{
    AddMap(30, 30);
    VehicleUnit* v = MakeAs(kPanzerIV, kGermanForce, 300.0f, 300.0f, 0.0f);
    v->active = 1;
    VehicleUnit* enemy = MakeAs(kSherman, kUsForce, 500.0f, 300.0f);
    enemy->active = 1;
    Order(*v, enemy->x, enemy->y, 17);
    v->BeginActionPhase();
    v->SetTarget(enemy, 0.0f, 0.0f, 0, 0);
    ASSERT_EQ(v->target, enemy);
    // The turret already bears and the gun is loaded: the aim value the new target set, well above
    // half a second, does not keep it turning.
    ASSERT_GT(v->aimTime, 0.5f);
    EXPECT_EQ(v->GetMoveIntent(), 1);

    // It lays and fires within the first second, when its machine guns' timers have run out; the
    // reload that follows would let it carry on turning.
    const float before = v->nextShotDelay;
    for (int step = 0; step < 41 && v->nextShotDelay <= before + 0.5f; ++step)
        v->StepUpdate();
    ASSERT_GT(v->nextShotDelay, before + 0.5f);
    ASSERT_EQ(v->target, enemy);
    ASSERT_EQ(v->waypointCount, 1);
    EXPECT_EQ(v->GetMoveIntent(), 3);
}

#include <cmath>

#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "unitkinds/VehicleUnit.h"
#include "units/UnitRulesFixture.h"

namespace {
constexpr int32_t kAntitankGun = 4;
constexpr int32_t kTankType = 1;
constexpr int32_t kGermanArmourForce = 30;
} // namespace

class UnitCrewTest : public UnitRulesTest {};

TEST_F(UnitCrewTest, ATowedLoadMakesNoCrew)
{
    gVehicleTypeTable.FindMutable(kTankType)->vehicleClass = 5;
    TestUnit* vehicle = Add(Unit::kVehicle, 1, 100, 100);
    vehicle->typeIndex = kTankType;
    vehicle->men = 3;
    const int32_t before = battle_->UnitList().Count();
    EXPECT_EQ(vehicle->CreateCrewTeam(false, false), nullptr);
    EXPECT_EQ(battle_->UnitList().Count(), before);
    EXPECT_EQ(vehicle->active, 1);
}

TEST_F(UnitCrewTest, ATwelveManCrewLeavesAsEight)
{
    TestUnit* vehicle = Add(Unit::kVehicle, 1, 100, 100);
    vehicle->typeIndex = kTankType;
    vehicle->forceIndex = kGermanArmourForce;
    vehicle->men = 12;
    vehicle->SetFormationWord(1, 2, 3);
    Unit* crew = vehicle->CreateCrewTeam(false, false);
    ASSERT_NE(crew, nullptr);
    EXPECT_EQ(crew->kind, Unit::kInfantry);
    EXPECT_EQ(crew->typeIndex, CrewTypeBase(vehicle->GetNationCode()) + 7);
    EXPECT_EQ(crew->casualties, 0);
    // The crew does not take the vehicle it left as its superior: the wreck commands nobody.
    EXPECT_EQ(crew->linkedUnit, nullptr);
    EXPECT_EQ(vehicle->CountSubordinates(false), 0);
    EXPECT_EQ(crew->formationWord, vehicle->formationWord);
    EXPECT_FLOAT_EQ(crew->stress, 90.0f);
    EXPECT_EQ(battle_->UnitList().IndexOf(crew), battle_->UnitList().Count() - 1);
    // The vehicle is left behind, out of the fight.
    EXPECT_EQ(vehicle->active, 0);
    // The same crew does not leave twice.
    vehicle->active = 1;
    EXPECT_EQ(vehicle->CreateCrewTeam(false, false), nullptr);
}

class FireReadinessTest : public UnitRulesTest {
  protected:
    // A gun with high-explosive rounds laid on the point, and a friendly squad `gap` metres
    // beside it.
    bool FiresWithFriendAt(float gap)
    {
        TestUnit* gun = Add(Unit::kInfantry, 1, 20, 20);
        gun->hasWeapon = true;
        gun->weapon = kAntitankGun;
        gun->ammunition[0] = 10;
        gun->areaTarget = 1;
        gun->areaX = 100;
        gun->areaY = 100;
        Add(Unit::kInfantry, 1, 100 + gap, 100);
        int32_t round = -1;
        const bool fires = gun->CanFireAtTarget(&round);
        EXPECT_EQ(round, 0);
        return fires;
    }
};

TEST_F(FireReadinessTest, FireNearAFriendlySquadIsHeld)
{
    EXPECT_FALSE(FiresWithFriendAt(15.0f));
}

TEST_F(FireReadinessTest, FireWellClearOfFriendsGoesAhead)
{
    EXPECT_TRUE(FiresWithFriendAt(25.0f));
}

TEST_F(FireReadinessTest, ArmouredFriendsAndEnemiesDoNotHoldFire)
{
    TestUnit* gun = Add(Unit::kInfantry, 1, 20, 20);
    gun->hasWeapon = true;
    gun->weapon = kAntitankGun;
    gun->ammunition[0] = 10;
    gun->areaTarget = 1;
    gun->areaX = 100;
    gun->areaY = 100;
    Add(Unit::kVehicle, 1, 105, 100)->armoured = true;
    Add(Unit::kInfantry, 0, 100, 105);
    EXPECT_TRUE(gun->CanFireAtTarget(nullptr));
}

TEST_F(FireReadinessTest, AUnitTheEnemyHasNotFoundMayOpenFireButOneOutOfTheBattleMayNot)
{
    TestUnit* gun = Add(Unit::kInfantry, 1, 20, 20);
    gun->hasWeapon = true;
    gun->weapon = kAntitankGun;
    gun->ammunition[0] = 10;
    TestUnit* enemy = Add(Unit::kInfantry, 0, 100, 100);
    gun->SetTarget(enemy, 0.0f, 0.0f, 0, 0);
    ASSERT_EQ(gun->target, enemy);
    gun->spottedLevel = 0;
    EXPECT_TRUE(gun->CanFireAtTarget(nullptr)) << "an ambush opens from concealment";
    gun->active = 0;
    EXPECT_FALSE(gun->CanFireAtTarget(nullptr));
}

TEST(UnitBearing, FoldedBearingsFromTheFacing)
{
    struct Case {
        float heading;
        bool fold;
        float expected;
    };
    const Case cases[] = {
        {180, true, 180}, {190, true, 170}, {190, false, 190}, {90, true, 90}, {0, true, 0}};
    for (const Case& c : cases) {
        TestUnit unit;
        unit.facing = 0.0f;
        const float radians = c.heading * 3.14159265f / 180.0f;
        const float bearing =
            unit.RelativeBearingTo(10.0f * std::cos(radians), 10.0f * std::sin(radians), false, c.fold);
        EXPECT_NEAR(bearing, c.expected, 0.01f) << c.heading;
    }
}

TEST(UnitBearing, AVehicleTurretBearingCountsTheTurretOnTheHull)
{
    // Facing 30, turret 90 to the hull: the point straight ahead of the turret is at heading 120.
    struct Case {
        float heading;
        bool turret;
        bool fold;
        float expected;
    } cases[] = {{120, true, true, 0},    {120, false, true, 90}, {300, true, true, 180},
                 {310, true, false, 190}, {310, true, true, 170}, {30, true, false, 270}};
    for (const Case& c : cases) {
        VehicleUnit tank;
        tank.facing = 30.0f;
        tank.turretAngle = 90.0f;
        const float radians = c.heading * 3.14159265f / 180.0f;
        EXPECT_NEAR(
            tank.RelativeBearingTo(10.0f * std::cos(radians), 10.0f * std::sin(radians), c.turret, c.fold),
            c.expected, 0.01f)
            << c.heading << " " << c.turret;
    }
    // A unit that is not a vehicle has no turret to count.
    TestUnit squad;
    squad.facing = 30.0f;
    EXPECT_NEAR(squad.RelativeBearingTo(0.0f, 10.0f, true, false), 60.0f, 0.01f);
}

class UnitSnapshotTest : public UnitRulesTest {};

TEST_F(UnitSnapshotTest, RestoreGivesBackTheVisibleStateWithinItsPrecision)
{
    TestUnit* unit = Add(Unit::kVehicle, 1, 37.5f, 81.25f);
    TestUnit* enemy = Add(Unit::kInfantry, 0, 120, 120);
    unit->target = enemy;
    unit->casualties = 3;
    unit->spottedLevel = 4;
    unit->stress = 123.5f;
    unit->facing = 271.0f;
    unit->speed = 0.125f;
    unit->turnSpeed = 1.5f;
    unit->aimTime = 7.25f;
    unit->nextShotDelay = 1.237f;
    unit->barrelElevation = 3.3337f;
    unit->wantedBarrelElevation = -1.111f;
    unit->areaX = 50.0f;
    unit->areaY = 60.0f;
    unit->areaTarget = 1;
    unit->immobilised = 1;
    unit->contactLost = 1;
    unit->lastKnownX = 30.0f;
    unit->lastKnownY = 70.0f;
    unit->positionErrorX = -12;
    unit->positionErrorY = 33;
    unit->waypointCount = 1;
    unit->waypoints[0].orderType = 9;
    for (int i = 0; i < Unit::kAmmoTypes; ++i)
        unit->ammunition[i] = static_cast<uint16_t>(i * 7 + 1);

    BattleEvent* event = unit->SaveSnapshot();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->kind, BattleEvent::EventUnitState);
    EXPECT_EQ(event->snapshot.presence, 1u);

    // An active unit's snapshot leaves presence as it finds it.
    TestUnit copy(Unit::kVehicle);
    copy.active = 1;
    copy.RestoreSnapshot(event);
    EXPECT_EQ(copy.active, 1);
    EXPECT_EQ(copy.target, enemy);
    EXPECT_EQ(copy.casualties, 3);
    EXPECT_EQ(copy.spottedLevel, 4);
    EXPECT_EQ(copy.orderTypeField, 9);
    EXPECT_EQ(copy.immobilised, 1);
    EXPECT_EQ(copy.areaTarget, 1);
    EXPECT_EQ(copy.contactLost, 1);
    EXPECT_EQ(copy.refound, 0);
    EXPECT_FLOAT_EQ(copy.x, 37.5f);
    EXPECT_FLOAT_EQ(copy.y, 81.25f);
    EXPECT_FLOAT_EQ(copy.stress, 123.5f);
    EXPECT_FLOAT_EQ(copy.facing, 271.0f);
    EXPECT_FLOAT_EQ(copy.speed, 0.125f);
    EXPECT_FLOAT_EQ(copy.turnSpeed, 1.5f);
    EXPECT_FLOAT_EQ(copy.aimTime, 7.25f);
    EXPECT_NEAR(copy.nextShotDelay, 1.237f, 0.02f);
    EXPECT_NEAR(copy.barrelElevation, 3.3337f, 0.005f);
    EXPECT_NEAR(copy.wantedBarrelElevation, -1.111f, 0.005f);
    EXPECT_FLOAT_EQ(copy.lastKnownX, 30.0f);
    EXPECT_FLOAT_EQ(copy.lastKnownY, 70.0f);
    EXPECT_EQ(copy.positionErrorX, -12);
    EXPECT_EQ(copy.positionErrorY, 33);
    EXPECT_FLOAT_EQ(copy.areaX, 50.0f);
    EXPECT_FLOAT_EQ(copy.areaY, 60.0f);
    for (int i = 0; i < Unit::kAmmoTypes; ++i)
        EXPECT_EQ(copy.ammunition[i], i * 7 + 1);
}

TEST_F(UnitSnapshotTest, AnAbsentUnitIsAbsentAgainAfterTheRestore)
{
    TestUnit* unit = Add(Unit::kInfantry, 1, 10, 10);
    unit->active = 0;
    BattleEvent* event = unit->SaveSnapshot();
    EXPECT_EQ(event->snapshot.presence, 2u);
    unit->active = 1;
    unit->RestoreSnapshot(event);
    EXPECT_EQ(unit->active, 0);
}

TEST_F(UnitSnapshotTest, ACrewSnapshotAtStepMinusTwoLeavesTheAppearanceCounter)
{
    TestUnit* unit = Add(Unit::kInfantry, 1, 10, 10);
    BattleEvent* event = unit->SaveSnapshot();
    event->dueStep = -2;
    unit->timeStamp = 1234;
    unit->RestoreSnapshot(event);
    EXPECT_EQ(unit->timeStamp, 1234u);
}

TEST_F(UnitSnapshotTest, TheRestoreRunsThePoseCountdownOnToTheRecordedStep)
{
    TestUnit* unit = Add(Unit::kVehicle, 1, 10, 10);
    BattleEvent* event = unit->SaveSnapshot();
    event->dueStep = 40;
    unit->lastStep = 0;
    unit->secondCountdown = 2.0f;
    unit->RestoreSnapshot(event);
    // Forty steps of 25 ms taken one at a time, as the minute takes them: within their rounding.
    EXPECT_NEAR(unit->secondCountdown, 1.0f, 1e-5f);
    EXPECT_EQ(unit->timeStamp, 40u);

    // A countdown already at 0 stays there; a crew event at step -2 leaves it alone.
    unit->secondCountdown = 0.0f;
    unit->RestoreSnapshot(event);
    EXPECT_FLOAT_EQ(unit->secondCountdown, 0.0f);
    event->dueStep = -2;
    unit->secondCountdown = 2.0f;
    unit->RestoreSnapshot(event);
    EXPECT_FLOAT_EQ(unit->secondCountdown, 2.0f);
}

TEST_F(UnitSnapshotTest, ALeadingFigureGoingToGroundSetsThePoseCountdown)
{
    for (uint8_t state : {0, 2, 3, 4, 8}) {
        TestUnit* unit = Add(Unit::kVehicle, 1, 10, 10);
        unit->members[0].state = state;
        BattleEvent* event = unit->SaveSnapshot();
        event->dueStep = -1;
        unit->members[0].state = 1;
        unit->secondCountdown = 0.0f;
        unit->RestoreSnapshot(event);
        EXPECT_EQ(unit->members[0].state, state);
        EXPECT_FLOAT_EQ(unit->secondCountdown, state == 3 || state == 4 ? 2.5f : 0.0f) << int(state);
    }
}

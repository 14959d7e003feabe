#include <cmath>

#include "VehicleFixture.h"

namespace {

class VehicleWeaponsTest : public VehicleFixture {};

TEST_F(VehicleWeaponsTest, RangeOfTheMachineGunsWhenThereIsNoMainWeapon)
{
    // The half-track: no main weapon, a machine gun on the first mount.
    VehicleTypeRecord& row = TestType(6);
    row.mg3SmallArm = kNoSmallArm;
    row.mg1SmallArm = 42;
    row.mg1Count = 1;
    row.mgRounds = 40;
    VehicleUnit* v = Make(kTestType);
    ASSERT_EQ(v->UsableGunsMount0(), 1);
    const float range = gSmallArmTable.Row(42).range;
    struct Case {
        float distance;
        float factor;
        bool inRange;
    };
    for (const Case& c : {Case{0.0f, 1.0f, true}, Case{range, 1.0f, true}, Case{range + 1.0f, 1.0f, false},
                          Case{range * 0.5f + 1.0f, 0.5f, false}, Case{range * 0.5f, 0.5f, true}}) {
        EXPECT_EQ(v->IsWithinWeaponRange(c.distance, 0, c.factor), c.inRange)
            << c.distance << " x " << c.factor;
    }
    // Out of rounds, or with its crew hurt, the mount is not usable: nothing is in range.
    v->specialRounds[1] = 0;
    EXPECT_EQ(v->UsableGunsMount0(), 0);
    for (float d : {0.0f, 1.0f, 100.0f, 999999.0f})
        EXPECT_FALSE(v->IsWithinWeaponRange(d, 0, 1.0f)) << d;
}

TEST_F(VehicleWeaponsTest, TheMainGunsRangeStartsAtEightMetres)
{
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.mg1SmallArm = row.mg2SmallArm = row.mg3SmallArm = kNoSmallArm;
    VehicleUnit* v = Make(kTestType);
    float minimum = 0.0f;
    float maximum = 0.0f;
    v->GetMainWeaponRanges(&minimum, &maximum);
    EXPECT_GE(minimum, 8.0f);
    EXPECT_FALSE(v->IsWithinWeaponRange(minimum - 1.0f, 0, 1.0f));
    EXPECT_TRUE(v->IsWithinWeaponRange(minimum, 0, 1.0f));
    EXPECT_TRUE(v->IsWithinWeaponRange(maximum, 0, 1.0f));
}

TEST_F(VehicleWeaponsTest, ACrewOfOneCannotFireFromItsPosition)
{
    VehicleUnit* tank = Make(kPanzerIV);
    const int32_t crew = Row(kPanzerIV).crew;
    struct Case {
        int32_t casualties;
        int32_t ready;
        bool fires;
    };
    for (const Case& c : {Case{0, 3, true}, Case{crew - 3, 2, true}, Case{crew - 2, 1, true},
                          Case{crew - 1, 0, false}, Case{crew, 0, false}}) {
        tank->casualties = c.casualties;
        EXPECT_EQ(tank->ReadyCrew(), c.ready) << c.casualties;
        EXPECT_EQ(tank->CanFireFromPosition(), c.fires) << c.casualties;
    }
}

TEST_F(VehicleWeaponsTest, TheFirstShotAtATargetIsLaidLongerThanTheShotsThatFollow)
{
    // The laying time reads the aim counter (the shots already laid on the target), not the
    // countdown of the laying under way, which is 0 after every shot.
    constexpr int kTestGun = 150;
    struct Case {
        uint32_t weaponKind;
        int16_t aimCounter;
        float aimTime;
        bool quick;
        float seconds;
    };
    const Case cases[] = {
        {4, 0, 0.0f, false, 6.0f}, {4, 0, 3.0f, false, 6.0f}, {4, 1, 0.0f, false, 2.5f},
        {4, 0, 0.0f, true, 2.5f},  {1, 0, 0.0f, false, 4.5f}, {1, 0, 3.0f, false, 4.5f},
        {1, 2, 0.0f, false, 2.5f}, {1, 0, 0.0f, true, 2.5f},
    };
    for (const Case& c : cases) {
        WeaponRecord& gun = TestRow(gWeaponTable, kTestGun);
        gun.kind = c.weaponKind;
        TestType(kPanzerIV).mainWeapon = kTestGun;
        VehicleUnit* v = Make(kTestType);
        v->aimCounter = c.aimCounter;
        v->aimTime = c.aimTime;
        EXPECT_FLOAT_EQ(v->GetAimTime(false, c.quick), c.seconds)
            << "kind " << c.weaponKind << " counter " << c.aimCounter << " laying " << c.aimTime << " quick "
            << c.quick;
    }
}

TEST_F(VehicleWeaponsTest, TheReloadTimeNeverExceedsTheLimit)
{
    for (int type : {kPanzerIV, 2, 3, 4, 5, kSherman, 21, 22, 23, 24, 25}) {
        VehicleUnit* v = Make(type);
        for (int32_t casualties : {0, 2, 4}) {
            v->casualties = casualties;
            for (int i = 0; i < 5; ++i) {
                const float t = v->GetFireRange(true, 0);
                EXPECT_GT(t, 0.0f) << type;
                EXPECT_LE(t, 640.0f) << type;
            }
        }
    }
    // A huge gun of a poor crew is held at the limit.
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.flags |= 0x40 | 0x80 | 0x10;
    VehicleUnit* poor = Make(kTestType);
    poor->quality = 0;
    poor->casualties = 4;
    EXPECT_LE(poor->GetFireRange(false, 0), 640.0f);
    EXPECT_EQ(Make(kOpelBlitz)->GetFireRange(false, 0), 0.0f);
}

TEST_F(VehicleWeaponsTest, ACarriedFlameArmReportsItsFlameWeapon)
{
    VehicleUnit* v = Make(kPanzerIV);
    v->alternateWeapon = 1;
    struct Case {
        uint32_t smallArm;
        int32_t weapon;
    };
    for (const Case& c : {Case{55, 121}, Case{57, 123}, Case{58, 124}, Case{59, 125}}) {
        v->selectedSmallArm = c.smallArm;
        int32_t weapon = 0;
        int32_t kind = 0;
        EXPECT_EQ(v->GetWeapon(&weapon, &kind, 0), 0);
        EXPECT_EQ(weapon, c.weapon) << c.smallArm;
        EXPECT_EQ(kind, 6);
    }
    // Any other flame arm reports the general flame weapon.
    uint32_t otherFlame = 0;
    for (int32_t i = 0; i < gSmallArmTable.Count(); ++i) {
        if (i != 55 && i != 57 && i != 58 && i != 59 && gSmallArmTable.Row(i).armClass == 4)
            otherFlame = static_cast<uint32_t>(i);
    }
    if (otherFlame == 0) {
        otherFlame = 60;
        gSmallArmTable.FindMutable(60)->armClass = 4;
    }
    v->selectedSmallArm = otherFlame;
    int32_t weapon = 0;
    int32_t kind = 0;
    v->GetWeapon(&weapon, &kind, 0);
    EXPECT_EQ(weapon, 120);
    EXPECT_EQ(kind, 6);
    // A machine gun carried instead reports no weapon and its class.
    v->selectedSmallArm = 42;
    EXPECT_EQ(v->GetWeapon(&weapon, &kind, 0), 3);
    EXPECT_EQ(weapon, kNoWeapon);
    v->alternateWeapon = 0;
    v->GetWeapon(&weapon, &kind, 0);
    EXPECT_EQ(weapon, static_cast<int32_t>(Row(kPanzerIV).mainWeapon));
}

TEST_F(VehicleWeaponsTest, FiringWeaponAndLimitedTraverse)
{
    EXPECT_TRUE(Make(kPanzerIV)->HasFiringWeapon(false, false));
    EXPECT_FALSE(Make(kOpelBlitz)->HasFiringWeapon(true, true));
    VehicleTypeRecord& row = TestType(4);
    row.leftTraverse = 10;
    row.rightTraverse = 10;
    VehicleUnit* gun = Make(kTestType, kGermanForce, 100.0f, 100.0f);
    gun->facing = 0.0f;
    EXPECT_TRUE(gun->CanBearOn(200.0f, 105.0f, false));
    EXPECT_TRUE(gun->CanBearOn(200.0f, 95.0f, false));
    EXPECT_FALSE(gun->CanBearOn(200.0f, 150.0f, false));
    EXPECT_FALSE(gun->CanBearOn(200.0f, 112.0f, true));
}

// A casemate gun that traverses further to one side: the assault gun's row with the gun laid 11
// degrees to the left and 5 to the right (halved while the hull turns). A point to the right of
// the gun's line is governed by the right limit, one to its left by the left limit; a rear-facing
// mount (a negative left limit) looks back along the hull, so its right is the hull's left.
TEST_F(VehicleWeaponsTest, ALimitedTraverseGunBearsByTheLimitOfEachSide)
{
    constexpr int kAssaultGun = 4;
    ASSERT_EQ(Row(kAssaultGun).traverseClass, 5u);
    VehicleTypeRecord& row = TestType(kAssaultGun);
    row.leftTraverse = 11;
    row.rightTraverse = 5;
    VehicleUnit* gun = Make(kTestType, kGermanForce, 500.0f, 500.0f);
    ASSERT_FLOAT_EQ(gun->facing, 0.0f);
    struct Case {
        int16_t left;
        float heading; // of the point from the gun, counter-clockwise from east
        bool halve;
        bool bears;
        const char* what;
    };
    for (const Case& c :
         {Case{11, 8.0f, false, true, "8 left within 11"}, Case{11, 352.0f, false, false, "8 right beyond 5"},
          Case{11, 356.0f, false, true, "4 right within 5"},
          Case{11, 12.0f, false, false, "12 left beyond 11"},
          Case{11, 5.0f, true, true, "5 left within 5.5 while turning"},
          Case{11, 357.0f, true, false, "3 right beyond 2.5 while turning"},
          Case{-11, 176.0f, false, true, "rear mount, 4 to its right"},
          Case{-11, 172.0f, false, false, "rear mount, 8 to its right"},
          Case{-11, 188.0f, false, true, "rear mount, 8 to its left"}}) {
        row.leftTraverse = c.left;
        const float r = c.heading * 3.14159265f / 180.0f;
        EXPECT_EQ(gun->CanBearOn(500.0f + 100.0f * std::cos(r), 500.0f + 100.0f * std::sin(r), c.halve),
                  c.bears)
            << c.what;
    }
}

TEST_F(VehicleWeaponsTest, TheGunKeepsItsLastRoundOnTheSameTargetAndAtAPoint)
{
    // The main gun fires on with the round it last chose while it engages the same target with
    // rounds of that kind left; fire at a point (no target unit asked for and none held) is the
    // same target again. Otherwise the general choice answers (high explosive while there is any).
    VehicleUnit* tank = Make(kPanzerIV);
    VehicleUnit* enemy = Make(kSherman, kUsForce);
    VehicleUnit* other = Make(kSherman, kUsForce);
    struct Case {
        const char* what;
        Unit* held;
        Unit* asked;
        int32_t last;
        uint8_t engage;
        int32_t flag;
        uint16_t lastCount;
        int32_t round;
    };
    const Case cases[] = {
        {"at a point", nullptr, nullptr, 3, 1, 1, 4, 3},
        {"at a point, asked without the flag", nullptr, nullptr, 3, 1, 0, 4, 3},
        {"at a point, smoke last, flag set", nullptr, nullptr, 5, 1, 1, 4, 5},
        {"at a point, smoke last, flag clear", nullptr, nullptr, 5, 1, 0, 4, 0},
        {"at a point, not engaging", nullptr, nullptr, 3, 0, 1, 4, 0},
        {"at a point, none of the last left", nullptr, nullptr, 3, 1, 1, 0, 0},
        {"at a point, nothing chosen yet", nullptr, nullptr, Unit::kNoRound, 1, 1, 4, 0},
        {"the held target", enemy, enemy, 3, 1, 1, 4, 3},
        {"another unit than the held target", enemy, other, 3, 1, 1, 4, 2},
        {"a unit while firing at a point", nullptr, enemy, 3, 1, 1, 4, 2},
    };
    for (const Case& c : cases) {
        tank->target = c.held;
        tank->areaTarget = c.held ? 0 : 1;
        tank->smokeFire = 0;
        tank->engage = c.engage;
        tank->roundKind = static_cast<uint32_t>(c.last);
        for (uint16_t& count : tank->ammunition)
            count = 0;
        tank->ammunition[0] = 10;
        tank->ammunition[2] = 6;
        if (c.last >= 0 && c.last < Unit::kAmmoTypes)
            tank->ammunition[c.last] = c.lastCount;
        EXPECT_EQ(tank->ChooseAmmunition(c.asked, c.flag), c.round) << c.what;
    }
}

TEST_F(VehicleWeaponsTest, AGunWreckedByAHitIsOutOfActionForTheMainWeaponsRules)
{
    // A hit on the gun wrecks it through the damage rules. From then on the main weapon chooses
    // no round, the turret no longer traverses, the crew does not set the gun to engage, and the
    // vehicle counts in the battle's strength as an armoured hull without a gun in action.
    VehicleUnit* tank = Make(kPanzerIV);
    VehicleUnit* enemy = Make(kSherman, kUsForce, 300.0f, 100.0f);
    tank->SetTarget(enemy, 0.0f, 0.0f, 0, 0);
    ASSERT_EQ(tank->target, enemy);
    ASSERT_EQ(tank->engage, 1);
    ASSERT_NE(tank->ChooseAmmunition(enemy, 0), Unit::kNoRound);
    ASSERT_GT(tank->TurretTraverseRate(), 0.0f);
    ASSERT_GT(tank->GetFightingStrength(), 10.0f);

    tank->DamageSubsystem(6);
    ASSERT_TRUE(tank->gunDestroyed);
    tank->SetTarget(enemy, 0.0f, 0.0f, 0, 0);
    ASSERT_EQ(tank->target, enemy);
    EXPECT_EQ(tank->engage, 0);
    EXPECT_EQ(tank->ChooseAmmunition(enemy, 0), Unit::kNoRound);
    EXPECT_EQ(tank->TurretTraverseRate(), 0.0f);
    EXPECT_EQ(tank->GetFightingStrength(), 10.0f);
}

} // namespace

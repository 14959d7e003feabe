#include <algorithm>
#include <cmath>

#include "tests/units/FireFixture.h"

namespace {

// The chance of one gun shot (neither rifle kind) once the target's shown size S, the effective
// distance D, the flight time T and the tracking time T2 are known: the angle S subtends in units
// of the 0.021 base spread, halved by night, cut once T2 passes half a second; then the moving
// target's cut.
double GunShotChance(double size, double effective, double t, double t2, double g, bool night, double vt)
{
    double x = std::atan(2.0 * size / effective) * 57.2957795 * 47.619;
    if (night)
        x *= 0.5;
    if (t2 > 0.5)
        x *= std::exp(-std::pow((t2 - 0.5) / (1.3 * g), 1.2));
    double p = 1.0 - std::exp(-std::pow(0.33 * x, 0.7));
    if (vt > 0.0)
        p *= 10.0 / ((t + 0.2) * 0.6 * vt + 10.0);
    return std::min(p, 1.0);
}

class HitChanceTest : public FireTest {
  protected:
    void SetUp() override
    {
        FireTest::SetUp();
        gun_ = MakeVehicle(100, 100, 0);
        tank_ = MakeVehicle(600, 100, 1);
        gun_->target = tank_;
        gun_->aimCounter = 4;
    }
    float Chance() { return gun_->EstimateFireChance(1, 0, tank_, 0, 0); }

    FireUnit* gun_ = nullptr;
    FireUnit* tank_ = nullptr;
};

TEST_F(HitChanceTest, RangeLimits)
{
    EXPECT_GT(Chance(), 0.0f);
    Weapon(10).maxRange = 400.0f;
    EXPECT_EQ(Chance(), 0.0f);
    Weapon(10).maxRange = 3000.0f;
    Weapon(10).minRange = 600.0f;
    gun_->shotKind = 1;
    EXPECT_EQ(Chance(), 0.0f);
    // ...but a vehicle's gun of kinds 2 and 3 fires in to 8 m whatever its weapon says.
    gun_->shotKind = 2;
    EXPECT_GT(Chance(), 0.0f);
    // A vehicle's gun of kinds 2 and 3 reaches in to 8 m whatever its weapon says.
    tank_->x = 107.0f;
    EXPECT_EQ(Chance(), 0.0f);
    tank_->x = 109.0f;
    EXPECT_GT(Chance(), 0.0f);
    gun_->shotKind = 3;
    tank_->x = 107.0f;
    EXPECT_EQ(Chance(), 0.0f);
    // Any other shooter keeps the weapon's minimum.
    gun_->shotKind = 2;
    FireUnit* team = MakeUnit(Unit::kInfantry, 100, 100);
    team->target = tank_;
    tank_->x = 109.0f;
    EXPECT_EQ(team->EstimateFireChance(1, 0, tank_, 0, 0), 0.0f);
    // Aircraft skip the limits.
    FireUnit* plane = MakeUnit(Unit::kAircraft, 100, 100);
    plane->target = tank_;
    EXPECT_GT(plane->EstimateFireChance(1, 0, tank_, 0, 0), 0.0f);
}

TEST_F(HitChanceTest, NothingVisibleNothingHit)
{
    Battlefield& map = GiveFlatMap();
    gun_->x = 20;
    gun_->y = 51;
    tank_->x = 180;
    tank_->y = 51;
    EXPECT_GT(Chance(), 0.0f);
    sightfixture::Paint(map, 90, 0, 110, 200, 0, sightfixture::kGroundIndex + 600);
    EXPECT_EQ(Chance(), 0.0f);
    gun_->shotKind = 1;
    EXPECT_EQ(Chance(), 0.0f);
}

TEST_F(HitChanceTest, TwoTriesNeverLoseToOne)
{
    for (float d : {50.0f, 300.0f, 800.0f, 1500.0f}) {
        for (int16_t level = 0; level < 5; ++level) {
            tank_->x = 100.0f + d;
            gun_->aimCounter = level;
            gun_->shotKind = 2;
            Weapon(10).kind = 2;
            const float two = Chance();
            gun_->shotKind = 3;
            Weapon(10).kind = 3;
            const float three = Chance();
            EXPECT_GE(three, two) << d << " " << level;
        }
    }
}

TEST_F(HitChanceTest, NightLowersTheChanceExceptForRifles)
{
    for (int shotKind : {2, 3, 4, 6, 1, 9}) {
        gun_->shotKind = shotKind;
        gBattle->lightCondition = 1;
        const float day = Chance();
        gBattle->lightCondition = 3;
        const float night = Chance();
        if (shotKind == 1 || shotKind == 9)
            EXPECT_EQ(night, day) << shotKind;
        else
            EXPECT_LT(night, day) << shotKind;
    }
}

// A tank 800 m off that turns 20 degrees away from the gun, no hull-down, in full view, a
// standing gun of quality level 2 (dispersion 1.0) with three crew or more at aim level 1 (3.6),
// shot kind 2 with round kind 1 (spread 1.4), one second of flight, by day and by night; then a
// tank driving at 20 m/s that the gun does not hold as its target (aim level 0, 6.0), while the
// one it holds stands 300 m off: the tracking time is the flight time times the sight factor of
// that distance and of the speeds of the gun and of the tank asked about.
TEST_F(HitChanceTest, AGunShotAtATankByTheNumbers)
{
    tank_->x = 900.0f;
    tank_->facing = 200.0f; // the gun lies at 180 degrees: 20 degrees off the tank's front
    gun_->aimCounter = 1;
    ASSERT_EQ(gun_->GetAimLevel(tank_, 2), 1);
    ASSERT_GE(gun_->GetCrewOnDuty(), 3);
    const double size = 2.5 * (2.0 + 0.025 * (20.0 - 15.0)); // 5.3125
    const double g = 1.4;
    const double t = 0.025 * 40;
    const double t2 = t * gun_->SightFactor(800.0f, 0.0f);
    EXPECT_NEAR(gun_->EstimateFireChance(1, 40, tank_, 0, 0),
                GunShotChance(size, 800.0 * 3.6, t, t2, g, false, 0.0), 1e-4);
    gBattle->lightCondition = 3;
    const double t2Night = t * gun_->SightFactor(800.0f, 0.0f);
    EXPECT_NEAR(gun_->EstimateFireChance(1, 40, tank_, 0, 0),
                GunShotChance(size, 800.0 * 3.6, t, t2Night, g, true, 0.0), 1e-4);
    gBattle->lightCondition = 1;

    FireUnit* held = MakeVehicle(100, 400, 1);
    gun_->target = held;
    tank_->speed = 0.5f;
    const double t2Moving = t * gun_->SightFactor(300.0f, 40.0f * 0.5f);
    EXPECT_NEAR(gun_->EstimateFireChance(1, 40, tank_, 0, 0),
                GunShotChance(size, 800.0 * 6.0, t, t2Moving, g, false, 20.0), 1e-4);
}

TEST_F(HitChanceTest, ScaleByQuality)
{
    struct Case {
        int32_t quality;
        float value;
    } cases[] = {{0, 8.0f},  {1, 9.0f},  {2, 10.0f}, {3, 11.0f},
                 {4, 12.0f}, {5, 13.0f}, {7, 14.5f}, {8, 15.25f}};
    for (const Case& c : cases) {
        gun_->quality = c.quality;
        EXPECT_FLOAT_EQ(gun_->ScaleByQuality(10.0f, false), c.value) << c.quality;
    }
}

TEST_F(HitChanceTest, AStruckVehicleIsCarriedInTheRecord)
{
    // Far enough off that some shots miss: the tank shows the gun its whole size.
    tank_->x = 900.0f;
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        gun_->aimCounter = 0;
        gun_->ResolveShotAtVehicle(nullptr, 2, 10, 1, 20, 42);
        ShotRecord* shot = LastRecord();
        if (shot->struckUnit) {
            ++hits;
            EXPECT_EQ(shot->struckUnit, tank_);
            EXPECT_EQ(gun_->aimCounter, 4);
            EXPECT_GT(shot->hitChance, 0.0f);
            // Aimed at the tank where it stands, and left there by the hit.
            EXPECT_EQ(shot->landingX, tank_->x);
            EXPECT_EQ(shot->landingY, tank_->y);
            EXPECT_EQ(shot->landingHeight, tank_->GetElevation());
        } else {
            EXPECT_TRUE(std::isfinite(shot->landingX));
        }
    }
    EXPECT_GT(hits, 0);
    EXPECT_LT(hits, 200);
}

TEST_F(HitChanceTest, GunsElevateWithinTheirLimits)
{
    gun_->firingWeapon = true;
    gun_->ownElevation = true;
    struct Case {
        Unit::Kind targetKind;
        float ownHeight;
        float low;
        float high;
    } cases[] = {
        {Unit::kVehicle, 0.0f, -12.0f, 20.0f},
        {Unit::kVehicle, -5000.0f, 20.0f, 20.0f},
        {Unit::kVehicle, 5000.0f, -12.0f, -12.0f},
        {Unit::kInfantry, -5000.0f, 20.0f, 20.0f},
        // Against aircraft the barrel may rise past the ground limit.
        {Unit::kAircraft, -5000.0f, 40.0f, 50.0f},
        {Unit::kAircraft, 5000.0f, -12.0f, -12.0f},
    };
    for (const Case& c : cases) {
        gun_->target = MakeUnit(c.targetKind, 150, 100, 1);
        gun_->elevation = c.ownHeight;
        // Tracking lays the gun when nothing is laid yet.
        gun_->wantedBarrelElevation = 0.0f;
        gun_->UpdateGunElevation(false);
        EXPECT_GE(gun_->wantedBarrelElevation, c.low) << c.ownHeight;
        EXPECT_LE(gun_->wantedBarrelElevation, c.high) << c.ownHeight;
        // Aiming lays it once the aim is down to its settling time.
        gun_->wantedBarrelElevation = 0.0f;
        gun_->barrelElevation = 0.0f;
        gun_->roundKind = 1;
        gun_->ammunition[1] = 5;
        gun_->aimTime = c.targetKind == Unit::kAircraft ? 0.51f : 1.51f;
        gun_->UpdateGunElevation(true);
        EXPECT_GE(gun_->wantedBarrelElevation, c.low) << c.ownHeight;
        EXPECT_LE(gun_->wantedBarrelElevation, c.high) << c.ownHeight;
        EXPECT_NEAR(gun_->aimTime, c.targetKind == Unit::kAircraft ? 0.485f : 1.485f, 1e-5f);
    }
}

// Tracking a target 50 m off (no round chosen yet: the gun's 221 weapon, shot kind 0) from a gun
// standing 10 m below it: e = atan(0.5 x ((target height - own elevation - 2) x f + drop)), with
// f = 2 / dist and drop = (0.25 - (0.5 - f)^2) x 0.00305 x t^2; a vehicle is aimed at 1.5 m higher.
TEST_F(HitChanceTest, TheBarrelIsLaidByTheDropOfTheShot)
{
    gun_->firingWeapon = true;
    gun_->ownElevation = true;
    gun_->elevation = -10.0f;
    for (Unit::Kind targetKind : {Unit::kInfantry, Unit::kVehicle}) {
        gun_->target = MakeUnit(targetKind, 150, 100, 1);
        const float height = targetKind == Unit::kVehicle ? 1.5f : 0.0f;
        float dist = 0.0f;
        const double t = gun_->ShotFlightTime(Unit::kNoWeapon, 0, static_cast<int32_t>(gun_->roundKind),
                                              nullptr, 150, 100, height, &dist);
        ASSERT_GT(dist, 0.0f);
        const double f = 2.0 / dist;
        const double drop = (0.25 - (0.5 - f) * (0.5 - f)) * 0.00305 * t * t;
        const double e = std::atan(0.5 * ((height + 10.0 - 2.0) * f + drop)) * 57.2957795;
        gun_->wantedBarrelElevation = 0.0f;
        gun_->UpdateGunElevation(false);
        EXPECT_NEAR(gun_->wantedBarrelElevation, e, 1e-4) << targetKind;
    }
}

// A gun whose chosen kind of round is none, or spent, chooses again when it lays, and keeps the
// choice; with nothing left to fire the barrel stays as it was while the aim still counts down.
TEST_F(HitChanceTest, LayingChoosesTheRoundAgainWhenNoneIsReady)
{
    gun_->firingWeapon = true;
    gun_->target = MakeUnit(Unit::kInfantry, 300, 100, 1);
    for (uint32_t chosen : {static_cast<uint32_t>(Unit::kNoRound), 1u}) {
        for (uint16_t& count : gun_->ammunition)
            count = 0;
        gun_->ammunition[3] = 4;
        gun_->roundKind = chosen;
        gun_->aimTime = 1.51f;
        gun_->wantedBarrelElevation = 0.0f;
        gun_->barrelElevation = 0.0f;
        gun_->UpdateGunElevation(true);
        EXPECT_EQ(gun_->roundKind, 3u) << chosen;
        EXPECT_NE(gun_->wantedBarrelElevation, 0.0f) << chosen;
    }
    gun_->ammunition[3] = 0;
    gun_->roundKind = 1;
    gun_->aimTime = 1.51f;
    gun_->wantedBarrelElevation = 0.0f;
    gun_->UpdateGunElevation(true);
    EXPECT_EQ(gun_->roundKind, static_cast<uint32_t>(Unit::kNoRound));
    EXPECT_EQ(gun_->wantedBarrelElevation, 0.0f);
    EXPECT_NEAR(gun_->aimTime, 1.485f, 1e-5f);
}

TEST_F(HitChanceTest, TurningTowardAPoint)
{
    gun_->facing = 0.0f;
    EXPECT_FALSE(gun_->TurnTowards(100, 200, false)); // 90 degrees to the left
    EXPECT_EQ(gun_->turnSpeed, 5.0f);
    gun_->facing = 180.0f;
    EXPECT_FALSE(gun_->TurnTowards(200, 100, false)); // exactly behind turns with a negative speed
    EXPECT_EQ(gun_->turnSpeed, -5.0f);
    gun_->facing = 45.01f;
    EXPECT_TRUE(gun_->TurnTowards(200, 200, false)); // close enough: the facing stays
    EXPECT_EQ(gun_->turnSpeed, 0.0f);
    EXPECT_EQ(gun_->facing, 45.01f);
    gun_->facing = 47.0f;
    EXPECT_TRUE(gun_->TurnTowards(200, 200, false)); // within a turn step: snaps onto the point
    EXPECT_NEAR(gun_->facing, 45.0f, 1e-4f);
}

} // namespace

#include <cmath>

#include "tests/units/FireFixture.h"

namespace {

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

#include <cmath>

#include "framework/Random.h"

#include "tests/units/WeaponRulesFixture.h"
#include "units/WeaponRatings.h"
#include "units/WeaponRounds.h"

namespace {

constexpr int kLongSeventyFive = 1;
constexpr int kAp = 1;

TEST_F(WeaponRulesTest, ArmourDefeatedOnTheReferenceVehicle)
{
    SetDate(4306);
    const float calibre = gWeaponTable.Row(kLongSeventyFive).calibre;
    struct Case {
        float range;
        float angle;
        float mm;
    };
    // Our 75 mm long gun with its armour-piercing round; falls with range and with slope.
    const Case cases[] = {
        {100.0f, 0.0f, 150.0f},   {100.0f, 30.0f, 129.0f}, {100.0f, 60.0f, 75.0f},  {1000.0f, 0.0f, 131.0f},
        {1000.0f, 30.0f, 113.0f}, {2000.0f, 0.0f, 113.0f}, {2000.0f, 60.0f, 58.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ArmourValueOnTemporaryVehicle(false, c.range, c.angle, calibre, kAp, kLongSeventyFive),
                    c.mm, 1.0f)
            << c.range << " m at " << c.angle;
}

TEST_F(WeaponRulesTest, MeasuringArmourLeavesTheSimulationDrawsAlone)
{
    SetDate(4306);
    SeedRandom(4242);
    ArmourValueOnTemporaryVehicle(false, 500.0f, 30.0f, 75.0f, kAp, kLongSeventyFive);
    WeaponFirepowerAtRange(kLongSeventyFive, 10.0f, 500.0f, 0, true, 0, false, 1.0f);
    const uint32_t after = gRandom.State();
    SeedRandom(4242);
    EXPECT_EQ(after, gRandom.State());
}

TEST_F(WeaponRulesTest, TheReferenceTypeKeepsTheLastTrial)
{
    SetDate(4306);
    const float found = ArmourValueOnTemporaryVehicle(true, 500.0f, 30.0f, 75.0f, kAp, kLongSeventyFive);
    const VehicleTypeRecord& reference = gVehicleTypeTable.Row(kReferenceVehicleType);
    for (int i = 0; i < VehicleTypeRecord::kArmourCount; ++i) {
        EXPECT_EQ(reference.Slope(i), 30);
        EXPECT_NEAR(reference.Armour(i), found, 2.0f);
    }
}

TEST_F(WeaponRulesTest, SmokeAndMarkerRoundsDefeatNoArmour)
{
    SetDate(4306);
    const int32_t row = FindWeaponRound(0, kLongSeventyFive, kAp, nullptr);
    for (uint32_t projectile : {15u, 16u}) {
        Round(row).projectile = projectile;
        EXPECT_EQ(ArmourValueOnTemporaryVehicle(false, 100.0f, 0.0f, 75.0f, kAp, kLongSeventyFive), 0.0f);
    }
}

TEST_F(WeaponRulesTest, ArmourDefeatedIsFiniteForEveryWeapon)
{
    SetDate(4406);
    for (int w = 0; w < gWeaponTable.Count(); ++w)
        for (int kind = 0; kind <= 3; ++kind)
            for (float range : {0.0f, 1000.0f, 4000.0f}) {
                const float mm =
                    ArmourValueOnTemporaryVehicle(false, range, 45.0f, gWeaponTable.Row(w).calibre, kind, w);
                EXPECT_TRUE(std::isfinite(mm) && mm >= 0.0f) << w << " " << kind << " " << range;
            }
}

} // namespace

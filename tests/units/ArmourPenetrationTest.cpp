/*
 * Checks the fire model's figures: velocity and flight time, armour penetration, hard-plate
 * correction, blast, small-arm firepower and round-size factors. Some tests build small tables
 * with MakeTables, then add rounds with SetRound, weapon and round pairs with SetPair and bores
 * with MakeGun, so that the expected value can be worked out by hand. Others read the weapons
 * already in the tables and mostly check limits and order, not exact figures. MakeGun and the date
 * setting act on shared state, so a test must prepare its tables before it asks for a value.
 */
#include "units/fire/ArmourPenetration.h"

#include <cmath>

#include "framework/Random.h"
#include "tests/units/WeaponRulesFixture.h"
#include "units/fire/FireFactors.h"
#include "units/fire/RoundBlast.h"
#include "units/weapons/WeaponRounds.h"

namespace {

using ArmourPenetrationTest = WeaponRulesTest;

// Writes straight into the shared weapon table and uses the row unchecked, so the weapon needs a
// row before this is called.
void MakeGun(int weapon, float calibre, uint32_t kind = 2)
{
    gWeaponTable.FindMutable(weapon)->kind = kind;
    gWeaponTable.FindMutable(weapon)->calibre = calibre;
}

// VelocityAtRange returns the flight time and hands the velocity back through its pointer. The
// factor 3.28 turns metres per second into feet per second, the unit in which the penetration
// formulas are fed here.
float Striking(int weapon, int roundKind, float range)
{
    float v = 0;
    VelocityAtRange(weapon, roundKind, range, &v);
    return v * 3.28f;
}

// Three guns fire the same round at the same 800 m/s, so only the bore differs. At 13 the small
// formula alone answers, at 27 the large one, and 20, midway between them, gets half of each.
TEST_F(ArmourPenetrationTest, CalibreDecidesBetweenTheSmallAndLargeFormula)
{
    MakeTables(4, 2);
    SetRound(1, 1, 4101, 4512, 2.0f, 1500.0f).projectile = 1;
    for (int w = 1; w <= 3; ++w)
        SetPair(w, 0, 1, 800.0f);
    MakeGun(1, 13.0f);
    MakeGun(2, 27.0f);
    MakeGun(3, 20.0f);
    auto pen = [](int w) {
        return ArmourPenetrationAtRange(false, 300.0f, w, 1, false, 250, 0.5f, nullptr, nullptr, nullptr);
    };
    // Each gun needs its own striking velocity, because the bore enters the slowing of the round.
    const float v13 = Striking(1, 1, 300), v27 = Striking(2, 1, 300), v20 = Striking(3, 1, 300);
    EXPECT_FLOAT_EQ(pen(1), SmallCalibrePenetration(2.0f, v13, 13.0f, 250));
    EXPECT_FLOAT_EQ(pen(2), LargeCalibrePenetration(1, 1, 27.0f, v27, false));
    const float half = 0.5f * LargeCalibrePenetration(1, 1, 20.0f, v20, false) +
                       0.5f * SmallCalibrePenetration(2.0f, v20, 20.0f, 250);
    EXPECT_NEAR(pen(3), half, half * 1e-5f);
    // Without these two, the equalities above would also hold if both sides were zero.
    EXPECT_GT(pen(1), 0.0f);
    EXPECT_GT(pen(2), 0.0f);
}

// The weights fit (380 - hardness) / 80: 30 / 80 = 0.375 at 350 and 0 at 380. The weight is the
// share of the uncorrected value that is kept; the rest is divided by Q.
TEST_F(ArmourPenetrationTest, HardPlatesWeighTheUncorrectedValueByHardness)
{
    EXPECT_FLOAT_EQ(HardPlateWeight(350), 0.375f);
    EXPECT_FLOAT_EQ(HardPlateWeight(380), 0.0f);
    // 75 mm against a thin 350 plate: Q below 1, so 0.375 of L and 0.625 of L / Q.
    const float t = 75.0f * 0.2f;
    // Q comes to about 0.63 here, so the correction raises 100 to about 137.
    const float q = 9.7707f * std::pow(75.0f, -0.221f) * std::pow(t, 0.2821f) * std::pow(350.0f, -0.4363f);
    ASSERT_LT(q, 1.0f);
    EXPECT_NEAR(HardPlateCorrection(100.0f, 1, 75.0f, 350, 0.2f), 37.5f + 62.5f / q, 1e-3f);
    EXPECT_EQ(HardPlateCorrection(100.0f, 1, 75.0f, 300, 0.2f), 100.0f);
    // No plate at all: nothing to correct, not a division by zero.
    EXPECT_EQ(HardPlateCorrection(100.0f, 1, 75.0f, 450, 0.0f), 100.0f);
}

// The spread is not symmetric: it lies 0.186 below one at 0 but 0.278 above one at 1, and the
// middle argument gives almost exactly one.
TEST_F(ArmourPenetrationTest, SpreadPolynomial)
{
    EXPECT_NEAR(PenetrationSpread(0.0f), 0.814f, 0.0005f);
    EXPECT_NEAR(PenetrationSpread(0.5f), 1.0026f, 0.0005f);
    EXPECT_NEAR(PenetrationSpread(1.0f), 1.278f, 0.0005f);
}

// For these round kinds the function returns 0 without touching its outputs, so a caller has to
// preset them. The odd starting values show that nothing was written.
TEST_F(ArmourPenetrationTest, RoundsThatDefeatNothingStoreNothing)
{
    for (int kind : {4, 5, 11}) {
        bool shatter = true;
        float energy = -1, velocity = -1;
        EXPECT_EQ(ArmourPenetrationAtRange(true, 100, 1, kind, false, 250, 1, &shatter, &energy, &velocity),
                  0.0f);
        EXPECT_TRUE(shatter);
        EXPECT_EQ(energy, -1);
        EXPECT_EQ(velocity, -1);
    }
    // Weapon 197 with kind 3 gets a fixed 9999, whatever the hardness of 500 and the thickness of
    // 9 would otherwise do.
    EXPECT_EQ(ArmourPenetrationAtRange(false, 100, 197, 3, false, 500, 9, nullptr, nullptr, nullptr),
              9999.0f);
}

TEST_F(ArmourPenetrationTest, OurGunsLoseArmourWithRangeAndGainWithVelocity)
{
    SetDate(4306);
    // The long 7.5 cm tank gun (weapon 2) beats the short one (weapon 1), and both fall with range.
    auto pen = [](int w, float r) {
        return ArmourPenetrationAtRange(false, r, w, 1, false, 250, 1.0f, nullptr, nullptr, nullptr);
    };
    EXPECT_GT(pen(2, 500), pen(1, 500));
    EXPECT_GT(pen(1, 100), pen(1, 1000));
    // Wide bounds, which tolerate small changes to the weapon data but still catch a result of the
    // wrong magnitude.
    EXPECT_GT(pen(1, 100), 80.0f);
    EXPECT_LT(pen(1, 100), 160.0f);
}

TEST_F(ArmourPenetrationTest, FlightTimeIsPlainWithoutAnySlowing)
{
    MakeTables(4, 2);
    SetRound(1, 1, 4101, 4512, 10.0f, 0.0f);
    SetPair(1, 0, 1, 500.0f);
    MakeGun(1, 75.0f);
    float v = 0;
    // With no drag the time is range over muzzle velocity, 1000 / 500 = 2 s, and the round arrives
    // at its full 500 m/s.
    EXPECT_FLOAT_EQ(VelocityAtRange(1, 1, 1000.0f, &v), 2.0f);
    EXPECT_FLOAT_EQ(v, 500.0f);
    Round(1).drag = 1500.0f;
    // A range of zero counts as 0.000001 m, so the flight time stays above zero.
    EXPECT_FLOAT_EQ(VelocityAtRange(1, 1, 0.0f, &v), 0.000001f / 500.0f);
    const float t = VelocityAtRange(1, 1, 1000.0f, &v);
    EXPECT_GT(t, 2.0f);
    EXPECT_LT(v, 500.0f);
    // A weapon without a bore (or a negative one from bad data) flies plainly, never NaN.
    for (float calibre : {0.0f, -5.0f}) {
        Weapon(1).calibre = calibre;
        EXPECT_FLOAT_EQ(VelocityAtRange(1, 1, 1000.0f, &v), 2.0f);
        const float pen =
            ArmourPenetrationAtRange(false, 500, 1, 1, false, 450, 0.0f, nullptr, nullptr, nullptr);
        EXPECT_TRUE(std::isfinite(pen));
        EXPECT_EQ(pen, 0.0f);
    }
}

TEST_F(ArmourPenetrationTest, HollowChargeIsItsOwnFigureAndShotsShatterOnThickHardPlate)
{
    MakeTables(4, 3);
    SetRound(1, 3, 4101, 4512, 6.0f, 1600.0f, 90.0f);
    SetRound(2, 1, 4101, 4512, 15.0f, 1500.0f).projectile = 1;
    SetPair(1, 0, 1, 400.0f);
    SetPair(1, 1, 2, 900.0f);
    MakeGun(1, 75.0f);
    float velocity = 0;
    // The 90 given to the round comes back unchanged at 800 m. The velocity is still reported:
    // 2.624 is 0.8 times 3.28, so 400 m/s is stored as 1049.6.
    EXPECT_EQ(ArmourPenetrationAtRange(false, 800, 1, 3, false, 250, 1, nullptr, nullptr, &velocity), 90.0f);
    EXPECT_FLOAT_EQ(velocity, 400.0f * 2.624f);
    bool shatter = false;
    // The two calls differ only in plate thickness, 0.4 against 0.6, and the shattering limit lies
    // between them. A shattered shot does worse even though the plate is the only change.
    const float thin =
        ArmourPenetrationAtRange(false, 100, 1, 1, true, 450, 0.4f, &shatter, nullptr, nullptr);
    EXPECT_FALSE(shatter);
    const float thick =
        ArmourPenetrationAtRange(false, 100, 1, 1, true, 450, 0.6f, &shatter, nullptr, nullptr);
    EXPECT_TRUE(shatter);
    EXPECT_LT(thick, thin);
}

// A strength of exactly 0 means that the weapon has no round of that kind at the date; an existing
// round gives at least 4. Kind 5 is held to the strength floor but not to the falloff floor.
TEST_F(ArmourPenetrationTest, BlastFloorsHoldForEveryRowOfOurData)
{
    for (int date : {4106, 4306, 4512}) {
        SetDate(date);
        for (int w = 0; w < gWeaponTable.Count(); ++w)
            for (int kind = 0; kind <= 5; ++kind) {
                const float s = RoundBlastStrength(w, kind);
                if (FindWeaponRound(2, w, kind, nullptr) != 0) {
                    EXPECT_GE(s, 4.0f) << w << " " << kind;
                } else {
                    EXPECT_EQ(s, 0.0f);
                }
                if (kind != 5) {
                    EXPECT_GE(RoundBlastFalloff(w, kind), 1.5f) << w << " " << kind;
                }
            }
    }
}

TEST_F(ArmourPenetrationTest, SmallFactors)
{
    // The falloff reaches zero at 200, and one step before it 1 / 200 = 0.005 is left.
    EXPECT_EQ(LinearFalloff(200), 0.0f);
    EXPECT_NEAR(LinearFalloff(199), 0.005f, 1e-6f);
    EXPECT_NEAR(PiecewiseLinearFactor(0.85f, 0), 0.125f, 1e-6f);
    EXPECT_NEAR(PiecewiseLinearFactor(1.0f, 0.5f), 0.5f, 1e-6f);
    float v = 95;
    // The value is capped in place, 95 down to 80 for kind 3, unless the flag lifts the cap.
    CapKindValue(3, false, v);
    EXPECT_EQ(v, 80);
    v = 95;
    CapKindValue(3, true, v);
    EXPECT_EQ(v, 95);
    // The MG 42 (small arm 19) at exactly 40 m gives its second value; single guns fire on the move
    // at two thirds.
    EXPECT_EQ(SmallArmFirepowerAtRange(19, 40, 3), gSmallArmTable.Row(19).Firepower(1));
    EXPECT_FLOAT_EQ(SmallArmFirepowerAtRange(19, 40, 2), gSmallArmTable.Row(19).Firepower(1) * 0.6667f);
    EXPECT_EQ(SmallArmFirepowerAtRange(19, 1.0f, 2), gSmallArmTable.Row(19).Firepower(0));
    EXPECT_EQ(SmallArmFirepowerAtRange(19, 1500, 3), 0.0f);
    EXPECT_EQ(SmallArmFirepowerAtRange(19, 100, 1), 0.0f);
    // Kind 6 gives a flat 5, and a size of 200 gives the flat 115 used for large rounds.
    EXPECT_EQ(RoundSizeFactor(1, 6, 10, 2), 5.0f);
    EXPECT_EQ(RoundSizeFactor(1, 2, 200, 2), 115.0f);
}

// The quadratic in the round's size, then the crew level, then the weapon kind.
TEST_F(ArmourPenetrationTest, RoundSizeFactorBySizeLevelAndKind)
{
    // Takes the first weapon after row 0 whose lowest flag bit is clear. If there is none, plain
    // stays -1 and the assertion stops the test before it is used as a row.
    int plain = -1;
    for (int w = 1; w < gWeaponTable.Count() && plain < 0; ++w)
        if ((gWeaponTable.Row(w).flags & 1) == 0)
            plain = w;
    ASSERT_GE(plain, 0);
    const float base = 2.831f + 0.3116f * 10.0f - 0.0005464f * 100.0f; // 5.89236
    struct Case {
        int32_t kind;
        int32_t level;
        float expected;
    };
    // The level and kind factors multiply: kind 3 at level 8 gives 5.89236 x 0.4 x 0.6, about
    // 1.414.
    const Case cases[] = {
        {2, 2, base},        {2, 0, base * 1.5f}, {2, 1, base * 1.25f}, {2, 4, base * 0.7f},
        {4, 2, base * 0.7f}, {3, 2, base * 0.6f}, {1, 2, base * 1.6f},  {3, 8, base * 0.4f * 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " level " << c.level);
        EXPECT_NEAR(RoundSizeFactor(plain, c.kind, 10.0f, c.level), c.expected, 1e-4f);
    }
    // The quadratic still holds at 140, giving about 35.7. Just above, the base jumps to 115, and
    // the level factor still applies: 115 x 0.7 = 80.5.
    EXPECT_NEAR(RoundSizeFactor(plain, 2, 140.0f, 2), 2.831f + 0.3116f * 140.0f - 0.0005464f * 19600.0f,
                1e-3f);
    EXPECT_NEAR(RoundSizeFactor(plain, 2, 140.5f, 4), 115.0f * 0.7f, 1e-3f);
}

// Scaling 40 by 1.5 adds 20 shots, and the same 20 goes onto the total and the sum, which are not
// scaled themselves.
TEST(ScaleShotCountsTest, TotalAndSumMoveTogether)
{
    int32_t count = 40, sum = 1000, total = 100, part = 40;
    ScaleShotCounts(1.5f, count, sum, total, part);
    EXPECT_EQ(count, 60);
    EXPECT_EQ(part, 60);
    EXPECT_EQ(total, 120);
    EXPECT_EQ(sum, 1020);
}

// Only the generator's state matters in the first call. Each randomised call moves that state, so
// the seed is set again before each of the two calls whose results must match.
TEST_F(ArmourPenetrationTest, RandomisedPenetrationDrawsFromTheSharedGenerator)
{
    SetDate(4306);
    SeedRandom(3);
    const uint32_t before = gRandom.State();
    ArmourPenetrationAtRange(true, 500, 1, 1, false, 250, 1.0f, nullptr, nullptr, nullptr);
    EXPECT_NE(gRandom.State(), before);
    SeedRandom(3);
    const float a = ArmourPenetrationAtRange(true, 500, 1, 1, false, 250, 1.0f, nullptr, nullptr, nullptr);
    SeedRandom(3);
    EXPECT_EQ(ArmourPenetrationAtRange(true, 500, 1, 1, false, 250, 1.0f, nullptr, nullptr, nullptr), a);
}

} // namespace

/*
 * Checks the small rating functions that weapon rules build on: blending two strengths, rolling a
 * band, rating a weapon's blast, scaling by range and turning a chance into a colour. Pure
 * functions are tested directly, while the blast and range tests use the weapon fixture because
 * they read the shared tables and the battle's date and settings. Some expectations are exact and
 * others give only an order or a bound.
 */
#include "units/weapons/WeaponRatings.h"

#include <gtest/gtest.h>

#include "framework/Random.h"
#include "tests/units/WeaponRulesFixture.h"
#include "units/fire/RoundBlast.h"

namespace {

TEST(WeaponRatingsTest, ExponentialBlend)
{
    // Two equal strengths of 10 blend to 18.2, below their sum of 20, and the flag lifts that to
    // 22.2. A second strength of zero or less adds nothing and gives back the first.
    EXPECT_NEAR(ExponentialBlend(10, 10, false), 18.2f, 0.05f);
    EXPECT_NEAR(ExponentialBlend(10, 10, true), 22.2f, 0.05f);
    EXPECT_EQ(ExponentialBlend(10, 0, true), 10.0f);
    EXPECT_EQ(ExponentialBlend(7, -1, false), 7.0f);
    EXPECT_GT(ExponentialBlend(10, 1, false), 10.0f);
    EXPECT_LT(ExponentialBlend(10, 1, false), 11.0f);
}

TEST(WeaponRatingsTest, LinearProductAndBands)
{
    EXPECT_FLOAT_EQ(LinearProductFactor(2, 3), 100.0f * 1.1f);
    SeedRandom(9);
    // A value of 10 may fall in band 0 or 1, so it is rolled many times; 100 and 0 have one
    // expected band each.
    for (int i = 0; i < 100; ++i) {
        const int32_t band = RollBand(10.0f);
        EXPECT_GE(band, 0);
        EXPECT_LE(band, 1);
    }
    EXPECT_EQ(RollBand(100.0f), 3);
    EXPECT_EQ(RollBand(0.0f), 0);
}

using WeaponBlastRatingTest = WeaponRulesTest;

TEST_F(WeaponBlastRatingTest, BlastOfOurWeapons)
{
    SetDate(4306);
    // The heavy machine gun and anti-aircraft rules.
    MakeTables(4, 2);
    // This rewrites rows of the small tables just made. Kind 7 rates 0, while kind 6 rates 3168 at
    // calibre 7.92, which is 400 times the calibre.
    Weapon(1).kind = 7;
    Weapon(2).kind = 6;
    Weapon(2).calibre = 7.92f;
    EXPECT_EQ(WeaponBlastRating(1, false), 0);
    EXPECT_EQ(WeaponBlastRating(2, false), 3168);
    // A weapon without any round of kinds 0 to 3.
    EXPECT_EQ(WeaponBlastRating(3, false), 0);
}

TEST_F(WeaponBlastRatingTest, RatingsOfOurDataAreSensible)
{
    SetDate(4306);
    // 8.8 cm high explosive bursts harder than 7.5 cm; point blank at least 1.
    EXPECT_GT(WeaponBlastRating(3, false), WeaponBlastRating(1, false));
    EXPECT_GT(WeaponBlastRating(1, false), 0);
    for (int w = 0; w < gWeaponTable.Count(); ++w) {
        // The four strengths are added before the comparison, so this is true when their sum is
        // above 0.
        const bool any = RoundBlastStrength(w, 0) + RoundBlastStrength(w, 1) + RoundBlastStrength(w, 2) +
                             RoundBlastStrength(w, 3) >
                         0.0f;
        const uint32_t kind = gWeaponTable.Row(w).kind;
        // Kinds 6 and 7 are left out because they follow rules of their own; kind 7 rates 0, as
        // the test above shows.
        if (any && kind != 6 && kind != 7) {
            EXPECT_GE(WeaponBlastRating(w, true), 1) << w;
        }
    }
}

TEST_F(WeaponBlastRatingTest, RangeAndCoverFactors)
{
    EXPECT_EQ(ScaledRangeFactor(45), 1.0f);
    EXPECT_EQ(ScaledRangeFactor(90), 2.0f);
    EXPECT_EQ(ScaledRangeFactor(135), 3.0f);
    SetDate(4306);
    gBattle->settingB = 3;
    // With settingB at 3, distance 135 costs 5 instead of 3, but 45 still gives 1.
    EXPECT_EQ(ScaledRangeFactor(135), 5.0f);
    EXPECT_EQ(ScaledRangeFactor(45), 1.0f);
    // No map: open ground.
    EXPECT_EQ(TerrainCoverFactor(10, 10), 1.0f);
}

TEST(ChanceColourTest, TheShotKindDiscountsTheValueBeforeItIsBanded)
{
    struct Case {
        int32_t kind;
        float factor;
    } const cases[] = {{0, 1.0f}, {1, 0.95f}, {2, 0.9f}, {3, 0.85f}, {4, 1.0f}, {6, 1.0f}};
    // The expected colour comes from discounting by hand: kind 1 turns 60 into 57 before banding.
    // Kinds 4 and 6 lie beyond the discounted ones and leave the value alone.
    for (const Case& c : cases) {
        for (float value : {5.0f, 60.0f, 100.0f, 200.0f, 330.0f}) {
            uint8_t r, g, b, er, eg, eb;
            ChanceToColour(value, 500.0f, c.kind, r, g, b);
            ChanceValueColour(value * c.factor, er, eg, eb);
            EXPECT_EQ(r, er) << c.kind << " " << value;
            EXPECT_EQ(g, eg) << c.kind << " " << value;
            EXPECT_EQ(b, eb) << c.kind << " " << value;
        }
    }
    // Kind 3 takes 100 down to 85: a different band colour than undiscounted.
    uint8_t r0, g0, b0, r3, g3, b3;
    ChanceToColour(100.0f, 500.0f, 0, r0, g0, b0);
    ChanceToColour(100.0f, 500.0f, 3, r3, g3, b3);
    // The three channels are packed into one number, so a difference in any of them counts.
    EXPECT_NE(r0 * 65536 + g0 * 256 + b0, r3 * 65536 + g3 * 256 + b3);
    // Poor values stay pure red whatever the kind.
    ChanceToColour(5.0f, 100.0f, 2, r3, g3, b3);
    EXPECT_EQ(r3, 255);
    EXPECT_EQ(g3, 0);
    EXPECT_EQ(b3, 0);
}

TEST(ChanceColourTest, Bands)
{
    uint8_t r, g, b;
    ChanceValueColour(5.0f, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    // The scale runs from pure red at 5 to pure blue at 1000. In between, 100 has some green and
    // no blue.
    ChanceValueColour(1000.0f, r, g, b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 255);
    ChanceValueColour(100.0f, r, g, b);
    EXPECT_EQ(b, 0);
    EXPECT_GT(g, 0);
}

} // namespace

#include "units/weapons/WeaponRounds.h"

#include "framework/Random.h"
#include "tests/units/WeaponRulesFixture.h"
#include "units/CycleRules.h"
#include "units/NationRules.h"
#include "units/weapons/SmallArmRules.h"

namespace {

using WeaponRoundsTest = WeaponRulesTest;

TEST_F(WeaponRoundsTest, RowEndingBeforeTheDateIsNoneInMode2AndTheRowOtherwise)
{
    MakeTables(4, 4);
    SetRound(1, 1, 4101, 4212);
    SetPair(2, 0, 1, 800.0f);
    SetDate(4306);
    float v = -1;
    EXPECT_EQ(FindWeaponRound(2, 2, 1, &v), 0);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(FindWeaponRound(0, 2, 1, &v), 1);
    EXPECT_EQ(v, 800.0f);
    SetDate(4212);
    EXPECT_EQ(FindWeaponRound(2, 2, 1, nullptr), 1);
}

TEST_F(WeaponRoundsTest, FirstValidRowOfTheKindWinsAndAMissingKindFallsBackToTheFirstPair)
{
    MakeTables(4, 5);
    SetRound(1, 0, 4101, 4512);
    SetRound(2, 1, 4101, 4212);
    SetRound(3, 1, 4301, 4512);
    SetPair(1, 0, 1, 300.0f);
    SetPair(1, 1, 2, 700.0f);
    SetPair(1, 2, 3, 750.0f);
    SetDate(4306);
    float v = 0;
    EXPECT_EQ(FindWeaponRound(2, 1, 1, &v), 3);
    EXPECT_EQ(v, 750.0f);
    // No tungsten at all: the weapon's first pair, so that callers have a row to compute with.
    EXPECT_EQ(FindWeaponRound(0, 1, 2, &v), 1);
    EXPECT_EQ(v, 300.0f);
    EXPECT_EQ(FindWeaponRound(2, 1, 2, nullptr), 0);
}

TEST_F(WeaponRoundsTest, WithoutBattleOrOperationTheDateIsJune1943)
{
    EXPECT_EQ(CurrentScenarioDate(), 4306);
    // Our 7.5cm KwK 40's hollow charge starts in June 1943.
    EXPECT_EQ(FindWeaponRound(2, 1, 3, nullptr), 4);
    const uint8_t table[47] = {7};
    EXPECT_EQ(DateOffsetClass(4101, table), 1);
}

TEST_F(WeaponRoundsTest, VariantsBeforeMarch1943)
{
    SetDate(4302);
    EXPECT_EQ(WeaponVariantForDate(195), 194);
    EXPECT_EQ(WeaponVariantForDate(202), 201);
    EXPECT_EQ(WeaponVariantForDate(190), 190);
    SetDate(4303);
    EXPECT_EQ(WeaponVariantForDate(195), 195);
}

TEST_F(WeaponRoundsTest, DateOffsetClassCountsMonthsBack)
{
    uint8_t table[47];
    for (int i = 0; i < 47; ++i)
        table[i] = static_cast<uint8_t>(100 + i);
    SetDate(4306);
    EXPECT_EQ(MonthIndexOfDate(4106), 0);
    EXPECT_EQ(MonthIndexOfDate(4306), 24);
    EXPECT_EQ(DateOffsetClass(4306, table), static_cast<int8_t>(100));
    EXPECT_EQ(DateOffsetClass(4206, table), static_cast<int8_t>(112));
    EXPECT_EQ(DateOffsetClass(4401, table), static_cast<int8_t>(100));
    SetDate(4505);
    EXPECT_EQ(DateOffsetClass(4504, table), static_cast<int8_t>(100));
    SetDate(4504);
    EXPECT_EQ(DateOffsetClass(4505, table), static_cast<int8_t>(100));
    EXPECT_EQ(DateOffsetClass(4105, table), 1);
    EXPECT_EQ(DateTableFactor(1), 10.0f);
    EXPECT_EQ(DateTableFactor(16), 0.9f);
}

TEST_F(WeaponRoundsTest, RatingsByYear)
{
    SetDate(4106);
    EXPECT_EQ(AdjustRatingForYear(3, false), 0);
    EXPECT_EQ(AdjustRatingForYear(3, true), 1);
    EXPECT_EQ(AdjustRatingForYear(6, false), 6);
    EXPECT_EQ(AdjustRatingForYear(0, true), 0);
    SetDate(4506);
    EXPECT_EQ(AdjustRatingForYear(5, false), 5);
    EXPECT_EQ(AdjustRatingForYear(4, false), 5);
}

TEST_F(WeaponRoundsTest, AmmoSharesMoveFromKindsNotYetIssued)
{
    // The 7.5cm KwK 40 (weapon 1) in 1943: 45% AP, 5% smoke (none issued: moves to HE), no HC
    // share; rated tungsten of rating 3 on the late row.
    SetDate(4306);
    int32_t out[6];
    EXPECT_EQ(WeaponAmmoInfo(1, true, 0, out), 2);
    EXPECT_EQ(out[1], 45);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[5], 0);
    EXPECT_EQ(out[0], 55);
    EXPECT_EQ(out[0] + out[1] + out[3] + out[4] + out[5], 100);
}

TEST_F(WeaponRoundsTest, NationsAndDates)
{
    SetDate(4306);
    EXPECT_EQ(NationDateRow(0, 4306), 2);
    EXPECT_EQ(NationDateRow(5, 4312), 0);
    EXPECT_EQ(NationDateRow(5, 4401), 1);
    EXPECT_EQ(NationDateRow(42, 4401), 1);
    // Weapon 7 has delay column 1: 5 minutes for a row-0 nation.
    EXPECT_EQ(WeaponDateFactor(6, 7, true), 300.0f);
    EXPECT_EQ(WeaponDateFactor(0, 7, false), 2.25f * 60 + 120);
    EXPECT_TRUE(NationHasFeature(6));
    EXPECT_FALSE(NationHasFeature(5));
    SetDate(4401);
    EXPECT_TRUE(NationHasFeature(5));
    EXPECT_EQ(NationFigureGroup(1), 7);
    EXPECT_EQ(NationFigureGroup(-1), 1);
}

TEST_F(WeaponRoundsTest, SmallArmsByDate)
{
    SetDate(4306);
    EXPECT_EQ(ResolveSmallArmCode(17, false), 9);
    EXPECT_EQ(ResolveSmallArmCode(9, false), 9);
    // 64 resolves again: in 1943 it is the MP 40.
    EXPECT_EQ(ResolveSmallArmCode(16, false), 9);
    SetDate(4105);
    EXPECT_EQ(ResolveSmallArmCode(18, false), 13);
    EXPECT_EQ(SmallArmClassCode(19), 1);
    EXPECT_EQ(SmallArmClassCode(55), 2);
    EXPECT_EQ(SmallArmClassCode(1), 0);
    EXPECT_EQ(SmallArmClassCode(9), 0);
    EXPECT_EQ(SmallArmClassCode(kNoSmallArm), 0);
    EXPECT_FALSE(DateChanceReached(4206, 0));
    EXPECT_TRUE(DateChanceReached(4212, 9));
    EXPECT_FALSE(DateChanceReached(4212, 10));
    EXPECT_TRUE(DateChanceReached(4407, 99));
}

TEST_F(WeaponRoundsTest, RandomisedResolutionDrawsOncePerStep)
{
    SetDate(4306);
    SeedRandom(77);
    RandomStream copy = gRandom;
    const int32_t d = copy.Int(100);
    const int32_t arm = ResolveSmallArmCode(17, true);
    EXPECT_EQ(arm, d < 50 ? 9 : d < 67 ? 10 : d < 84 ? 11 : 12);
}

TEST(CycleRulesTest, PhasesOfACycle)
{
    EXPECT_EQ(CyclePhaseCode(4, 5, 0), 2);
    EXPECT_EQ(CyclePhaseCode(1, 2, 0), 1);
    EXPECT_EQ(CyclePhaseCode(0, 5, 0), 3);
    EXPECT_EQ(CyclePhaseCode(1, 3, 0), 0);
    EXPECT_EQ(CyclePhaseCode(3, 0, 0), 1);
    EXPECT_EQ(CyclePhaseCode(2, 5, 4), 0);
}

TEST(CycleRulesTest, SmallCountStaysInRange)
{
    SeedRandom(5);
    for (int i = 0; i < 200; ++i) {
        const int32_t n = RollSmallCount(i % 6, i % 3);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 2);
    }
}

TEST_F(WeaponRoundsTest, OrderTypeByCode)
{
    EXPECT_EQ(FindOrderTypeIndex(-12345), 4);
    const int32_t code = static_cast<int32_t>(gOrderTypeTable.Row(7).orderCode);
    EXPECT_LE(FindOrderTypeIndex(code), 7);
}

} // namespace

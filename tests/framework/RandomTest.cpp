/*
 * Checks the random generator through its global functions and through separate RandomStream
 * objects. The tests seed, draw and then compare the state, because the number of results consumed
 * matters as much as the values: one draw more or less shifts everything after it.
 */
#include <gtest/gtest.h>

#include "framework/Random.h"

TEST(Random, KnownAnswersAfterSeedOne)
{
    SeedRandom(1);
    EXPECT_EQ(RandomNext(), 16838);
    EXPECT_EQ(RandomNext(), 5758);
    EXPECT_EQ(RandomNext(), 10113);

    // Seeding again restarts the sequence, so 926 is made from the first two results above.
    SeedRandom(1);
    EXPECT_EQ(RandomInt(1000), 926);
}

TEST(Random, NonPositiveBoundsDrawNothing)
{
    for (int bound : {0, -5, -2147483647}) {
        SeedRandom(7);
        EXPECT_EQ(RandomInt(bound), 0);
        EXPECT_EQ(gRandom.State(), 7u) << bound;
    }
    SeedRandom(7);
    // The form that counts from 1 adds one to the 0 of an empty range, and also leaves the state
    // alone.
    EXPECT_EQ(RandomIntFrom1(0), 1);
    EXPECT_EQ(gRandom.State(), 7u);
}

TEST(Random, EveryDrawFormTakesExactlyTwoResults)
{
    RandomStream reference(99);
    reference.Next();
    reference.Next();
    const uint32_t afterTwo = reference.State();

    SeedRandom(99);
    // Only 0 is possible here, yet two results are still consumed.
    EXPECT_EQ(RandomInt(1), 0);
    EXPECT_EQ(gRandom.State(), afterTwo);
    SeedRandom(99);
    RandomUnit();
    EXPECT_EQ(gRandom.State(), afterTwo);
    SeedRandom(99);
    RandomFloat(3.5f);
    EXPECT_EQ(gRandom.State(), afterTwo);
}

TEST(Random, RangesAndLargeBounds)
{
    SeedRandom(12345);
    bool sawAbove32768 = false;
    for (int i = 0; i < 2000; ++i) {
        const int die = RandomIntFrom1(6);
        ASSERT_GE(die, 1);
        ASSERT_LE(die, 6);
        const float u = RandomUnit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        if (RandomInt(2000000000) > 32768)
            sawAbove32768 = true;
    }
    EXPECT_TRUE(sawAbove32768);
}

TEST(Random, FloatFormsRoundOnceFromDouble)
{
    RandomStream copy(4242);
    const int32_t raw = copy.Int(10000000);
    SeedRandom(4242);
    // The product is worked out in double and rounded to float once; rounding in between could
    // change the last bit and fail this exact comparison.
    EXPECT_EQ(RandomFloat(7.3f), static_cast<float>(raw * 1e-7 * static_cast<double>(7.3f)));
    SeedRandom(4242);
    EXPECT_EQ(RandomUnit(), static_cast<float>(raw * 1e-7));
}

TEST(Random, PresentationStreamLeavesTheSimulationAlone)
{
    SeedRandom(5);
    const uint32_t before = gRandom.State();
    // Draws for presentation have a state of their own, so their number can't alter the
    // simulation's sequence.
    for (int i = 0; i < 100; ++i)
        gPresentationRandom.Int(50);
    EXPECT_EQ(gRandom.State(), before);
}

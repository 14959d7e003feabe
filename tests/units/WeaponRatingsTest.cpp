#include "units/WeaponRatings.h"

#include <gtest/gtest.h>

#include "framework/Random.h"

namespace {

TEST(WeaponRatingsTest, ExponentialBlend)
{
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
    for (int i = 0; i < 100; ++i) {
        const int32_t band = RollBand(10.0f);
        EXPECT_GE(band, 0);
        EXPECT_LE(band, 1);
    }
    EXPECT_EQ(RollBand(100.0f), 3);
    EXPECT_EQ(RollBand(0.0f), 0);
}

} // namespace

/*
 * Checks the factor a shot gets from its kind, and when an aircraft's own attack run factor takes
 * the place of 1.0.
 */
#include <gtest/gtest.h>

#include "tests/units/TestUnit.h"
#include "units/weapons/WeaponRatings.h"

namespace {

TEST(ShotKindFactor, ByKindAndTheAttackRun)
{
    TestUnit aircraft(Unit::kAircraft);
    aircraft.attackRunFactor = 1.7f;
    struct Case {
        int32_t kind;
        int32_t mode;
        int32_t flag;
        const Unit* unit;
        float expected;
    };
    // Kinds 4 and 5 yield the unit's 1.7 only with mode 1, flag 0 and a unit given; without any
    // one of these they fall back to 1.0.
    const Case cases[] = {
        {0, 1, 0, &aircraft, 1.0f}, {1, 0, 0, nullptr, 0.95f},  {2, 1, 1, &aircraft, 0.9f},
        {3, 0, 0, nullptr, 0.85f},  {4, 1, 0, &aircraft, 1.7f}, {5, 1, 0, &aircraft, 1.7f},
        {4, 1, 0, nullptr, 1.0f},   {5, 0, 0, &aircraft, 1.0f}, {4, 1, 1, &aircraft, 1.0f},
        {6, 1, 0, &aircraft, 1.0f}, {9, 1, 0, &aircraft, 1.0f}, {-1, 1, 0, nullptr, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShotKindFactor(c.kind, c.mode, c.flag, c.unit), c.expected)
            << c.kind << " mode " << c.mode << " flag " << c.flag;
}

} // namespace

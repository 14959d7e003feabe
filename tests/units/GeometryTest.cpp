/*
 * Checks the plane geometry and lookup helpers that units rely on, mostly by running tables of
 * inputs against expected results. Angles are in degrees, counted counterclockwise from the +x
 * axis. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "units/Geometry.h"

TEST(Geometry, HeadingDegreesOfDirections)
{
    struct Case {
        float dx, dy, heading;
    };
    // A zero direction has no angle of its own and is given 90.
    const Case cases[] = {
        {0, 0, 90},   {0, 1, 90}, {0, -1, 270},  {-1, 0, 180}, {1, 0, 0},
        {1, -1, 315}, {1, 1, 45}, {-1, -1, 225}, {-1, 1, 135},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(HeadingDegrees(c.dx, c.dy), c.heading, 1e-4) << c.dx << "," << c.dy;
}

// A direction a hair below the +x axis is the heading 0, never a whole turn: 360 lies outside the
// headings, and a unit turned to it would face 360 degrees until the stream wrote it down as 0.
TEST(Geometry, AHeadingAHairBelowTheAxisIsZeroNotAWholeTurn)
{
    // These angles are under a millionth of a degree below zero. Adding 360 in float rounds to
    // exactly 360, as floats there lie about 3e-5 apart.
    for (const float dy : {-1e-5f, -1e-6f, -3e-7f}) {
        const float heading = HeadingDegrees(1000.0f, dy);
        EXPECT_GE(heading, 0.0f) << dy;
        EXPECT_LT(heading, 360.0f) << dy;
    }
}

TEST(Geometry, RelativeBearingSignedAndAbsolute)
{
    // The heading towards (cos 10, sin 10) is 10 degrees.
    const float tx = 0.98480775f, ty = 0.17364818f;
    // The sign is that of facing minus heading: 350 - 10 = 340, which wraps to -20.
    EXPECT_NEAR(RelativeBearing(350, 0, 0, tx, ty, false), -20.0f, 1e-3);
    EXPECT_NEAR(RelativeBearing(350, 0, 0, tx, ty, true), 20.0f, 1e-3);
    // The target lies at 315, so 10 - 315 = -305 wraps to 55.
    EXPECT_NEAR(RelativeBearing(10, 0, 0, 1, -1, false), 55.0f, 1e-3);
    EXPECT_NEAR(RelativeBearing(-10, 0, 0, 1, 0, false), -10.0f, 1e-3);
    EXPECT_NEAR(RelativeBearing(720, 0, 0, 1, 0, true), 0.0f, 1e-3);
    EXPECT_NEAR(RelativeBearing(180, 0, 0, 1, 0, true), 180.0f, 1e-3);
}

TEST(Geometry, RangeFalloffIsWholeAtZeroAndGoneAtTheRange)
{
    float v = 10;
    ScaleByRangeFalloff(v, 0, 100);
    EXPECT_FLOAT_EQ(v, 10);
    v = 10;
    ScaleByRangeFalloff(v, 100, 100);
    EXPECT_EQ(v, 0);
    v = 10;
    ScaleByRangeFalloff(v, 150, 100);
    EXPECT_EQ(v, 0);
    v = 1000;
    // A straight-line falloff would leave about 0.01 here; the expected 2 pins a curve that drops
    // steeply just before the range.
    ScaleByRangeFalloff(v, 99.999f, 100);
    EXPECT_NEAR(v, 2.0f, 0.1f);
}

TEST(Geometry, BasicTerrainTypes)
{
    EXPECT_TRUE(IsBasicTerrainType(0));
    EXPECT_TRUE(IsBasicTerrainType(34));
    EXPECT_FALSE(IsBasicTerrainType(35));
    for (int blocked : {9, 19, 25})
        EXPECT_FALSE(IsBasicTerrainType(blocked));
}

TEST(Geometry, SeasonOfDate)
{
    struct Case {
        int date, season;
    };
    // The last two digits pick the season; 00 and 13, which are no month, give 0.
    const Case cases[] = {{4412, 3}, {4306, 1}, {4400, 0}, {4401, 3}, {4302, 3}, {4303, 0},
                          {4405, 0}, {4408, 1}, {4409, 2}, {4311, 2}, {4313, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SeasonOfDate(c.date), c.season) << c.date;
}

TEST(Geometry, AnglesWrapByWholeTurns)
{
    struct Case {
        float angle;
        float full;
        float half;
    };
    // The half-turn range keeps +180 and excludes -180, so both inputs give 180.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},        {90.0f, 90.0f, 90.0f},    {180.0f, 180.0f, 180.0f},
        {-180.0f, 180.0f, 180.0f}, {270.0f, 270.0f, -90.0f}, {360.0f, 0.0f, 0.0f},
        {-90.0f, 270.0f, -90.0f},  {725.0f, 5.0f, 5.0f},     {-1e-6f, 0.0f, -1e-6f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Wrap360(c.angle), c.full, 1e-4f) << c.angle;
        EXPECT_NEAR(WrapHalfTurn(c.angle), c.half, 1e-4f) << c.angle;
        EXPECT_LT(Wrap360(c.angle), 360.0f) << c.angle;
    }
}

#include <gtest/gtest.h>

#include <cmath>

#include "SightFixture.h"

using namespace sightfixture;

namespace {

struct Path {
    float reached, x, y, z;
};

Path Shoot(Battlefield& map, int arc, float fromX, float toX)
{
    Path path{0, toX, 51.0f, GroundMetres()};
    path.reached = map.TraceBallisticPath(arc, fromX, 51.0f, GroundMetres(), path.x, path.y, path.z);
    return path;
}

} // namespace

TEST(FireLine, AnOpenPathReachesItsTarget)
{
    auto map = FlatMap(10);
    const Path path = Shoot(*map, 1, 10, 150);
    EXPECT_EQ(path.reached, 1.0f);
    EXPECT_EQ(path.x, 150.0f);
    EXPECT_EQ(path.z, GroundMetres());
}

TEST(FireLine, AWallStopsALowPathAStepShortOfIt)
{
    auto map = FlatMap(10);
    Paint(*map, 80, 0, 82, 200, 41);
    const Path path = Shoot(*map, 1, 10, 150);
    // Steps of 2 m along a path of about 140 m: the 37th sample is in the wall at x = 82, so the
    // path stops at the 36th, 70 m out.
    EXPECT_NEAR(path.reached, 35 * 2.0f / 140.04f, 0.001f);
    EXPECT_NEAR(path.x, 79.98f, 0.01f);
    EXPECT_NEAR(path.y, 51.0f, 0.001f);
}

TEST(FireLine, AHighArcPassesOverTheWall)
{
    auto map = FlatMap(10);
    Paint(*map, 80, 0, 82, 200, 41);
    // The arc's top is 0.0007625 n^2 m above the line: 7.6 m for n = 100.
    EXPECT_EQ(Shoot(*map, 100, 10, 150).reached, 1.0f);
}

TEST(FireLine, AHillStopsThePathWhereItMeetsTheGround)
{
    auto map = FlatMap(10);
    Paint(*map, 90, 0, 110, 200, 0, kGroundIndex + 150); // about 7 m higher
    const Path path = Shoot(*map, 1, 10, 150);
    EXPECT_LT(path.reached, 1.0f);
    EXPECT_GE(path.x, 88.0f);
    EXPECT_LE(path.x, 90.5f);
}

TEST(FireLine, WoodsThinTheShellsWayByTheirArcTransparency)
{
    auto map = FlatMap(10);
    Paint(*map, 40, 0, 100, 200, 20); // 0.983 a sample: 30 samples leave 0.6
    EXPECT_EQ(Shoot(*map, 1, 10, 150).reached, 1.0f);
    Paint(*map, 40, 0, 100, 200, 21); // 0.96 a sample: below 0.3 at the 30th
    EXPECT_LT(Shoot(*map, 1, 10, 150).reached, 1.0f);
}

TEST(FireLine, CoverIsTheWallOrHedgeBesideTheTarget)
{
    struct Case {
        const char* what;
        float from, to;
        int type;
        bool shaped;
        float targetZ;
        int expected;
    };
    const float low = GroundMetres();
    const Case cases[] = {
        {"hedge 4 m in front", 54, 56, 42, true, low, 42},
        {"fence", 54, 56, 44, true, low, 44},
        {"wall 10 m in front", 48, 50, 41, true, low, 41},
        {"hedge 20 m in front", 38, 40, 42, true, low, -1},
        {"cell without shapes", 54, 56, 42, false, low, -1},
        {"target above the hedge", 54, 56, 42, true, low + 1.0f, -1},
        {"target above the wall", 48, 50, 41, true, low + 4.0f, -1},
        {"nothing", 0, 0, 0, true, low, -1},
    };
    for (const Case& c : cases) {
        auto map = FlatMap(10);
        Paint(*map, c.from, 0, c.to, 200, c.type);
        map->Cell(3, 2).flags = c.shaped ? 1 : 0;
        // The target at x = 60 looks back along the row towards x = 10.
        EXPECT_EQ(map->FindCoverObstacle(10, 51, low, 60, 51, c.targetZ), c.expected) << c.what;
    }
    auto map = FlatMap(10);
    map->Cell(3, 2).flags = 1;
    EXPECT_EQ(map->FindCoverObstacle(-5000, 51, 0, 60, 51, 0), -1); // 5 km or more apart
    EXPECT_EQ(map->FindCoverObstacle(10, 51, 0, -1, 51, 0), -1);
}

TEST(FireLine, PathsWithoutAnEndAreRefused)
{
    auto map = FlatMap(10);
    float x = 100, y = 100, z = 1.0e30f;
    EXPECT_EQ(map->TraceBallisticPath(1, 10, 10, 0, x, y, z), 0.0f);
    EXPECT_EQ(x, 10.0f);
    x = std::nanf(""), y = 100, z = 0;
    EXPECT_EQ(map->TraceBallisticPath(1, 10, 10, 0, x, y, z), 0.0f);
    float visibility = 1.0f, distance = 0.0f;
    EXPECT_FALSE(
        map->TraceLineOfSight(false, false, false, 10, 10, 0, std::nanf(""), 10, 0, visibility, distance));
    EXPECT_EQ(visibility, 0.0f);
}

TEST(FireLine, AGunFiringOutOfABuildingPaysLessNearItsWall)
{
    // Fired from x = 10: two samples inside, out through the wall 4 m away: 0.88^2 x 0.95.
    auto map = FlatMap(10);
    Paint(*map, 0, 0, 14, 200, 45);
    EXPECT_EQ(Shoot(*map, 1, 10, 150).reached, 1.0f);
    // Steps are a little short of 2 m along the ground, so the eighth sample (at 23.996) is still
    // inside; out 16 m away: 0.88^8 x 0.45 stops it against the wall.
    auto deep = FlatMap(10);
    Paint(*deep, 0, 0, 24, 200, 45);
    const Path path = Shoot(*deep, 1, 10, 150);
    EXPECT_LT(path.reached, 0.15f);
    EXPECT_NEAR(path.x, 23.996f, 0.01f);
}

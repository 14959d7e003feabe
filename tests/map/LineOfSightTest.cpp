#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>

#include "SightFixture.h"
#include "map/MapMark.h"

using namespace sightfixture;

namespace {

// Lines run along y = 51 (the middle of a fine row) from x = 10, with the eye 1 m above the ground.
constexpr float kRowY = 51.0f;
constexpr float kStartX = 10.0f;

float LowEye()
{
    return GroundMetres() - 0.7f;
}

float Visibility(Battlefield& map, float toX, bool physicalOnly = false, float fromX = kStartX)
{
    float visibility = -1.0f;
    float distance = -1.0f;
    EXPECT_TRUE(map.TraceLineOfSight(false, false, physicalOnly, fromX, kRowY, LowEye(), toX, kRowY, LowEye(),
                                     visibility, distance));
    return visibility;
}

void SetSeason(Battlefield& map, int season)
{
    SightConditions conditions = map.GetSightConditions();
    conditions.season = season;
    map.SetSightConditions(conditions);
}

MapMark* AddCloud(Battlefield& map, float x, float y, float radius)
{
    auto* cloud = new MapMark;
    cloud->x = x;
    cloud->y = y;
    cloud->radius = radius;
    cloud->lifetime = 400;
    map.SmokeClouds()->Append(cloud);
    return cloud;
}

} // namespace

TEST(LineOfSight, PointsTooFarApartAreNotTraced)
{
    auto map = FlatMap(10);
    float visibility = 0.5f;
    float distance = 0.0f;
    EXPECT_FALSE(map->TraceLineOfSight(false, false, false, 0.0f, 0.0f, 0.0f, 8000.5f, 0.0f, 0.0f, visibility,
                                       distance));
    EXPECT_EQ(visibility, 0.0f);
    EXPECT_FLOAT_EQ(distance, 8000.5f);
    EXPECT_TRUE(map->TraceLineOfSight(false, false, false, 0.0f, 0.0f, 0.0f, 7999.5f, 0.0f, 0.0f, visibility,
                                      distance));
}

TEST(LineOfSight, PointsUnderTwoMetresApartAreClear)
{
    auto map = FlatMap(10);
    Paint(*map, 0, 0, 200, 200, 41);
    const float z = GroundMetres() - 5.0f; // deep below a wall's top, even below the ground
    for (float gap : {0.0f, 1.0f, 1.99f}) {
        float visibility = 0.0f;
        float distance = 0.0f;
        EXPECT_TRUE(
            map->TraceLineOfSight(false, true, false, 50, 50, z, 50 + gap, 50, z, visibility, distance));
        EXPECT_EQ(visibility, 1.0f) << gap;
    }
    EXPECT_LT(Visibility(*map, kStartX + 2.5f), 1.0f);
}

TEST(LineOfSight, OpenGroundIsClearAndTheLowerTargetAimsLower)
{
    auto map = FlatMap(10);
    EXPECT_EQ(Visibility(*map, 150.0f), 1.0f);
    float visibility = 0.0f;
    float distance = 0.0f;
    map->TraceLineOfSight(true, false, false, 10, 51, 0, 110, 51, 0, visibility, distance);
    EXPECT_FLOAT_EQ(distance, std::sqrt(100.0f * 100.0f + 1.36f * 1.36f));
}

TEST(LineOfSight, TreesAndCropsCostPerSampleBySeason)
{
    struct Case {
        int type;
        int season;
        float perSample;
    };
    const Case cases[] = {
        {20, 0, 0.955f}, {20, 1, 0.955f}, {20, 2, 0.955f}, {20, 3, 0.982f}, {21, 3, 0.964f},
        {22, 3, 0.932f}, {30, 3, 0.982f}, {23, 1, 0.975f}, {23, 0, 0.99f},  {24, 2, 0.985f},
        {26, 1, 0.9f},   {19, 1, 0.99f},  {33, 3, 0.99f},
    };
    for (const Case& c : cases) {
        for (int samples : {1, 5, 20}) {
            auto map = FlatMap(10);
            SetSeason(*map, c.season);
            // Samples fall on even metres, so a strip of n fine cells holds n samples.
            Paint(*map, 40, 0, 40 + 2.0f * samples, 200, c.type);
            EXPECT_NEAR(Visibility(*map, 110.0f), std::pow(c.perSample, samples), 5e-6)
                << "type " << c.type << " season " << c.season << " samples " << samples;
        }
    }
}

TEST(LineOfSight, ARayAboveTheTreetopsLosesNothing)
{
    auto map = FlatMap(10);
    Paint(*map, 40, 0, 80, 200, 20);
    float visibility = 0.0f;
    float distance = 0.0f;
    const float z = GroundMetres() + 7.5f; // eye at 9.2 m, above the 9-m wood
    map->TraceLineOfSight(false, false, false, 10, 51, z, 110, 51, z, visibility, distance);
    EXPECT_EQ(visibility, 1.0f);
}

TEST(LineOfSight, EnteringABuildingCostsLessNearAnEnd)
{
    struct Case {
        const char* what;
        float buildingFrom, buildingTo, targetX;
        int type;
        float expected;
    };
    const Case cases[] = {
        // Entered 13 m from the target: x 0.45, then six samples inside.
        {"far", 60, 90, 75, 45, static_cast<float>(0.45f * std::pow(0.88f, 6))},
        // Entered 4 m from the target: x 0.95, then one sample inside.
        {"near the target", 60, 90, 66, 45, 0.95f * 0.88f},
        // Entered 6 m from the firer.
        {"near the firer", 16, 40, 30, 47, static_cast<float>(0.95f * std::pow(0.88f, 5))},
        {"light building", 60, 90, 75, 46, static_cast<float>(0.45f * std::pow(0.966f, 6))},
        {"through and out", 60, 70, 110, 45, 0.0f},
        {"solid structure", 60, 90, 75, 50, 0.0f},
    };
    for (const Case& c : cases) {
        auto map = FlatMap(10);
        Paint(*map, c.buildingFrom, 0, c.buildingTo, 200, c.type);
        EXPECT_NEAR(Visibility(*map, c.targetX), c.expected, 1e-6) << c.what;
    }
}

TEST(LineOfSight, ALineStartingInsideABuildingPaysOnLeaving)
{
    auto map = FlatMap(10);
    Paint(*map, 0, 0, 30, 200, 45);
    // Samples at 10 (first, inside), 12 ... 28 inside, 30 out in the open, 20 m from the firer.
    EXPECT_NEAR(Visibility(*map, 110.0f), std::pow(0.88f, 10) * 0.45f, 1e-6);
}

TEST(LineOfSight, AWallBlocksExceptBesideAnEnd)
{
    auto map = FlatMap(10);
    Paint(*map, 60, 0, 64, 200, 41);
    EXPECT_EQ(Visibility(*map, 110.0f), 0.0f);
    // Two samples of wall within 8.1 m of the target count once.
    EXPECT_NEAR(Visibility(*map, 68.0f), 0.37f, 1e-6);
    // Over its top it is no obstacle.
    float visibility = 0.0f;
    float distance = 0.0f;
    const float z = GroundMetres() + 3.0f;
    map->TraceLineOfSight(false, false, false, 10, 51, z, 110, 51, z, visibility, distance);
    EXPECT_EQ(visibility, 1.0f);
}

TEST(LineOfSight, TheGroundBlocksButLowCoverDoesNot)
{
    auto map = FlatMap(10);
    Paint(*map, 60, 0, 62, 200, 0, kGroundIndex + 60); // a bank about 3 m high
    EXPECT_EQ(Visibility(*map, 110.0f), 0.0f);
    Paint(*map, 60, 0, 62, 200, 55, kGroundIndex + 60); // the same height of a type that never blocks
    EXPECT_EQ(Visibility(*map, 110.0f), 1.0f);
}

TEST(LineOfSight, SamplesOffTheMapAreSkipped)
{
    auto map = FlatMap(10);
    Paint(*map, 0, 0, 200, 200, 20);
    // From 40 m off the map's low edge: the samples at x = 0 to 96 fall in the wood.
    EXPECT_NEAR(Visibility(*map, 100.0f, false, -40.0f), std::pow(0.955f, 49), 1e-5);
}

TEST(LineOfSight, UnitsSmokeAndFireThickenTheAir)
{
    auto map = FlatMap(10);
    TestUnits units;
    units.units.push_back({60.0f, kRowY, 1.5f, 0});
    map->SetSightUnits(&units);
    // One sample within the unit's screen: three hazes.
    EXPECT_NEAR(Visibility(*map, 110.0f), std::pow(0.80f, 3), 1e-6);
    SightConditions conditions;
    conditions.weatherIndex = 3;
    map->SetSightConditions(conditions);
    EXPECT_NEAR(Visibility(*map, 110.0f), std::pow(0.92f, 3), 1e-6);
    map->SetSightUnits(nullptr);

    map->SetSightConditions(SightConditions{});
    AddCloud(*map, 60.0f, kRowY, 5.0f); // five samples inside: 56 to 64
    EXPECT_NEAR(Visibility(*map, 110.0f), std::pow(0.80f, 5), 1e-6);
    map->SmokeClouds()->RemoveAll(true);

    // A fading cloud half through its life, of density 0.5: (0.5 x 0.9 + 0.1) x 0.3 x 0.5 a sample.
    MapMark* fading = AddCloud(*map, 60.0f, kRowY, 5.0f);
    fading->kind = 2;
    fading->spread = 0.5f;
    fading->startStep = 2 * SightConditions::kStepsPerTurn + 100;
    conditions = SightConditions{};
    conditions.turn = 2;
    conditions.step = 300;
    map->SetSightConditions(conditions);
    EXPECT_NEAR(Visibility(*map, 110.0f), std::pow(0.80f, 5 * 0.55f * 0.3f * 0.5f), 1e-6);
    map->SmokeClouds()->RemoveAll(true);

    // A heavy fire (level 6) in the cell at (60..80, 40..60): samples within 8 m of its centre.
    map->CellEffectLevel(3, 2) = 6;
    EXPECT_NEAR(Visibility(*map, 110.0f), std::pow(0.80f, 9), 1e-6); // 62 to 78
    map->CellEffectLevel(3, 2) = 4;
    EXPECT_EQ(Visibility(*map, 110.0f), 1.0f);
}

TEST(LineOfSight, SmokeNotLaidYetIsSkippedInPlayback)
{
    auto map = FlatMap(10);
    MapMark* cloud = AddCloud(*map, 60.0f, kRowY, 5.0f);
    cloud->startStep = 500;
    SightConditions conditions;
    conditions.step = 100;
    map->SetSightConditions(conditions);
    EXPECT_LT(Visibility(*map, 110.0f), 1.0f); // computing: every cloud counts
    conditions.firstPlaybackFlag = 1;
    map->SetSightConditions(conditions);
    EXPECT_EQ(Visibility(*map, 110.0f), 1.0f);
    conditions.step = 500;
    map->SetSightConditions(conditions);
    EXPECT_LT(Visibility(*map, 110.0f), 1.0f);
}

TEST(LineOfSight, PhysicalOnlyIgnoresSmokeUnitsFireAndTheSightFactor)
{
    enum Feature { kSmoke, kUnit, kFire, kSightFactor };
    for (Feature feature : {kSmoke, kUnit, kFire, kSightFactor}) {
        auto map = FlatMap(10);
        TestUnits units;
        SightConditions conditions;
        switch (feature) {
        case kSmoke:
            AddCloud(*map, 60.0f, kRowY, 10.0f);
            break;
        case kUnit:
            units.units.push_back({60.0f, kRowY, 3.0f, 0});
            map->SetSightUnits(&units);
            break;
        case kFire:
            map->CellEffectLevel(3, 2) = 7;
            break;
        case kSightFactor:
            conditions.sightFactor = 0.99f;
            break;
        }
        map->SetSightConditions(conditions);
        EXPECT_LT(Visibility(*map, 110.0f), 0.9f) << feature;
        EXPECT_EQ(Visibility(*map, 110.0f, true), 1.0f) << feature;
    }
}

namespace {

// Woods, crops, a building, a wall, a bank, smoke, a fire and units over a 200 m map.
std::unique_ptr<Battlefield> BusyMap(TestUnits& units)
{
    auto map = FlatMap(10);
    Paint(*map, 20, 20, 70, 60, 20);
    Paint(*map, 100, 10, 140, 50, 21);
    Paint(*map, 30, 120, 90, 150, 23);
    Paint(*map, 120, 110, 150, 140, 45);
    Paint(*map, 150, 150, 170, 170, 46);
    Paint(*map, 80, 70, 82, 110, 41);
    Paint(*map, 160, 20, 164, 100, 0, kGroundIndex + 40);
    AddCloud(*map, 100.0f, 100.0f, 12.0f)->kind = 2;
    AddCloud(*map, 40.0f, 170.0f, 8.0f);
    map->CellEffectLevel(5, 4) = 6;
    units.units = {{50, 90, 2.0f, 0}, {130, 70, 3.0f, 0}, {90, 160, 2.5f, 0}};
    map->SetSightUnits(&units);
    return map;
}

} // namespace

TEST(LineOfSight, ATraceFromAToBEqualsTheTraceFromBToA)
{
    TestUnits units;
    auto map = BusyMap(units);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(0.0f, 200.0f);
    int partial = 0;
    for (int n = 0; n < 400; ++n) {
        const float ax = place(random), ay = place(random), bx = place(random), by = place(random);
        const float az = GroundMetres() + (n % 3) - 1.0f;
        const float bz = GroundMetres() + (n % 5) * 0.5f - 1.0f;
        for (int flags = 0; flags < 8; ++flags) {
            const bool lower = flags & 1, stop = flags & 2, physical = flags & 4;
            float there = 0.0f, back = 0.0f, distanceThere = 0.0f, distanceBack = 0.0f;
            map->TraceLineOfSight(lower, stop, physical, ax, ay, az, bx, by, bz, there, distanceThere);
            // Lowering applies to the caller's second point: the reverse call is given B lowered.
            map->TraceLineOfSight(false, stop, physical, bx, by, lower ? bz - 1.36f : bz, ax, ay, az, back,
                                  distanceBack);
            EXPECT_EQ(there, back) << n << " flags " << flags;
            partial += there > 0.0f && there < 1.0f;
        }
    }
    EXPECT_GT(partial, 100); // the scene is not all open or all closed
}

TEST(LineOfSight, EachEndReportsTheBlockingPointNearestItself)
{
    auto map = FlatMap(10);
    Paint(*map, 40, 0, 100, 200, 21); // 0.91 a sample: blocked at the 13th sample in
    const float z = LowEye();
    float x = 0, y = 0, height = 0, visibility = 1, distance = 0;
    EXPECT_TRUE(map->TraceLineOfSight(false, true, false, 10, 51, z, 110, 51, z, visibility, distance, &x, &y,
                                      &height));
    EXPECT_EQ(visibility, 0.0f);
    EXPECT_FLOAT_EQ(x, 64.0f);
    EXPECT_FLOAT_EQ(y, 51.0f);
    EXPECT_NEAR(height, GroundMetres(), 1e-4); // the eye line less the eye height, on the ground
    EXPECT_TRUE(map->TraceLineOfSight(false, true, false, 110, 51, z, 10, 51, z, visibility, distance, &x, &y,
                                      &height));
    EXPECT_EQ(visibility, 0.0f);
    EXPECT_FLOAT_EQ(x, 74.0f);
    // A wall 8 m from the caller's target blocks the line sampled from the other end; seen from
    // the caller's end it stands beside the target and is passed, so the point is put just short
    // of the target.
    auto walled = FlatMap(10);
    Paint(*walled, 18, 0, 20, 200, 41);
    EXPECT_TRUE(walled->TraceLineOfSight(false, true, false, 110, 51, z, 10, 51, z, visibility, distance, &x,
                                         &y, &height));
    EXPECT_EQ(visibility, 0.0f);
    EXPECT_FLOAT_EQ(x, (110.0f + 999.0f * 10.0f) * 0.001f);
    EXPECT_TRUE(walled->TraceLineOfSight(false, true, false, 10, 51, z, 110, 51, z, visibility, distance, &x,
                                         &y, &height));
    EXPECT_FLOAT_EQ(x, 18.0f);
}

TEST(LineOfSight, HeavyFiresAreFoundWithinReachOfTheLineInItsBox)
{
    auto map = FlatMap(10);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> place(-10.0f, 210.0f);
    std::uniform_int_distribution<int> cell(0, 9);
    int found = 0;
    for (int n = 0; n < 3000; ++n) {
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y)
                map->CellEffectLevel(x, y) = 0;
        const int fx = cell(random), fy = cell(random);
        map->CellEffectLevel(fx, fy) = static_cast<uint8_t>(3 + n % 5);
        float x1 = place(random), y1 = place(random), x2 = place(random), y2 = place(random);
        if (n % 7 == 0)
            x2 = x1; // lines along y
        if (n % 11 == 0)
            y2 = y1;
        // Every cell of the box, as the rule states it.
        auto clampCell = [](float v) { return std::clamp(static_cast<int>(v * 0.05f), 0, 9); };
        bool expected = false;
        if (map->CellEffectLevel(fx, fy) > 4 && fx >= clampCell(std::min(x1, x2)) &&
            fx <= clampCell(std::max(x1, x2)) && fy >= clampCell(std::min(y1, y2)) &&
            fy <= clampCell(std::max(y1, y2))) {
            const float cx = fx * 20.0f + 10.0f, cy = fy * 20.0f + 10.0f;
            const float dx = x2 - x1, dy = y2 - y1, length = std::sqrt(dx * dx + dy * dy);
            const float across =
                length > 0.0f ? std::fabs((cx - x1) * dy - (cy - y1) * dx) / length : std::fabs(x1 - cx);
            expected = across < 40.0f;
        }
        found += expected;
        EXPECT_EQ(map->FindHeavyFireNearLine(x1, y1, x2, y2), expected)
            << x1 << "," << y1 << " " << x2 << "," << y2 << " fire " << fx << "," << fy;
    }
    EXPECT_GT(found, 100);
}

TEST(LineOfSight, AnyLineOverAnyGroundAnswersWithinRange)
{
    auto map = FlatMap(6);
    std::mt19937 random(23);
    std::uniform_int_distribution<int> word(0, 0xFFFF);
    std::uniform_int_distribution<int> level(0, 255);
    for (int i = 0; i < map->FineWidth(); ++i)
        for (int j = 0; j < map->FineHeight(); ++j)
            map->FineCell(i, j) = static_cast<uint16_t>(word(random));
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y) {
            map->CellEffectLevel(x, y) = static_cast<uint8_t>(level(random));
            map->Cell(x, y).flags = static_cast<uint8_t>(level(random));
        }
    AddCloud(*map, 60, 60, 30)->kind = 2;
    TestUnits units;
    units.units = {{50, 50, 4, 0}, {-10, 300, 2, 0}};
    map->SetSightUnits(&units);
    const float odd[] = {-1.0e30f,
                         -500.0f,
                         -0.001f,
                         0.0f,
                         60.0f,
                         119.999f,
                         120.0f,
                         3000.0f,
                         1.0e30f,
                         std::nanf(""),
                         std::numeric_limits<float>::infinity()};
    std::uniform_real_distribution<float> place(-30.0f, 150.0f);
    for (int n = 0; n < 3000; ++n) {
        float p[6];
        for (float& v : p)
            v = n % 4 == 0 ? odd[word(random) % std::size(odd)] : place(random);
        float visibility = -1.0f, distance = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
        const bool traced = map->TraceLineOfSight(n & 1, n & 2, n & 8, p[0], p[1], p[2], p[3], p[4], p[5],
                                                  visibility, distance, &x, &y, &z);
        EXPECT_TRUE(visibility >= 0.0f && visibility <= 1.0f) << n;
        if (!traced) {
            EXPECT_EQ(visibility, 0.0f);
        }
        float tx = p[3], ty = p[4], tz = p[5];
        const float reached = map->TraceBallisticPath(n % 50, p[0], p[1], p[2], tx, ty, tz);
        EXPECT_TRUE(reached >= 0.0f && reached <= 1.0f) << n;
        const int cover = map->FindCoverObstacle(p[0], p[1], p[2], p[3], p[4], p[5]);
        EXPECT_TRUE(cover == -1 || (cover >= 41 && cover <= 44)) << n;
        map->FindHeavyFireNearLine(p[0], p[1], p[3], p[4]);
    }
}

TEST(LineOfSight, AFireTheTurnStartBringsBackThickensTheAirAtOnce)
{
    auto map = FlatMap(10);
    map->CellEffectLevel(3, 2) = 6;
    map->SaveTurnStartState();
    map->CellEffectLevel(3, 2) = 0;
    EXPECT_EQ(Visibility(*map, 110.0f), 1.0f) << "nothing burns";
    map->RestoreTurnStartState(nullptr);
    EXPECT_NEAR(Visibility(*map, 110.0f), std::pow(0.80f, 9), 1e-6);
}

TEST(LineOfSight, AFireLitDuringTheMinuteThickensTheLinesAskedAfterIt)
{
    auto map = FlatMap(10);
    EXPECT_EQ(Visibility(*map, 110.0f), 1.0f) << "nothing burns";
    // A heavy shell sets the open cell at (60..80, 40..60) burning: level 3 + 4.
    map->ImpactAt(70.0f, 50.0f, true, false);
    ASSERT_EQ(map->CellEffectLevel(3, 2), 7);
    EXPECT_NEAR(Visibility(*map, 110.0f), std::pow(0.80f, 9), 1e-6);
}

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "SightFixture.h"
#include "map/SightFloor.h"
#include "map/SightTables.h"

using namespace sightfixture;

namespace {

constexpr uint16_t Cell(int type, int index)
{
    return static_cast<uint16_t>((type << 10) | index);
}

// The clear-air height of the tile holding the cell (i, j).
float TileTop(const SightFloor& floor, int32_t i, int32_t j)
{
    const SightFloor::ClearTops tops = floor.Tops();
    return tops.tops[static_cast<size_t>(i >> SightFloor::kTileShift) * tops.rows +
                     static_cast<size_t>(j >> SightFloor::kTileShift)];
}

// Whether the sampling loop's own float walk meets a sample at or under ground that stops lines.
bool WalkMeetsGround(const std::vector<uint16_t>& fine, int32_t w, int32_t h, const SightSampleRun& run,
                     float scale, float base)
{
    float x = run.x, y = run.y, z = run.z;
    for (int32_t k = 0; k < run.count; ++k, x += run.stepX, y += run.stepY, z += run.stepZ) {
        const auto i = static_cast<int64_t>(std::floor(x * 0.5f));
        const auto j = static_cast<int64_t>(std::floor(y * 0.5f));
        if (i < 0 || j < 0 || i >= w || j >= h)
            continue;
        const uint16_t cell = fine[static_cast<size_t>(i * h + j)];
        const float ground = (cell & 0x3FF) * scale + base;
        if (z <= ground && sight::kClasses[cell >> 10] != sight::SampleClass::kNeverBlocks)
            return true;
    }
    return false;
}

// A line run level along x at height z, one sample every two metres from x = 1.
SightSampleRun LevelRun(float y, float z, int32_t count)
{
    SightSampleRun run;
    run.x = 1.0f, run.y = y, run.z = z, run.stepX = 2.0f, run.count = count;
    return run;
}

} // namespace

TEST(SightFloor, TheGroundOfEachCellFollowsNotedChanges)
{
    // 20 x 12 fine cells, a ridge across x = 8 to 32 m over low ground; tiles of 8 x 8, the last
    // column and row of tiles cut short.
    const int32_t w = 20, h = 12;
    const float scale = 0.06f, base = -3.0f;
    std::vector<uint16_t> fine(w * h, Cell(0, 100));
    const auto ridge = [&](uint16_t cell) {
        for (int32_t i = 4; i < 16; ++i)
            for (int32_t j = 0; j < h; ++j)
                fine[static_cast<size_t>(i * h + j)] = cell;
    };
    ridge(Cell(0, 500));
    SightFloor floor;
    floor.Refresh(fine.data(), w, h, scale, base);
    const SightSampleRun under = LevelRun(11.0f, 10.0f, 19), over = LevelRun(11.0f, 40.0f, 19);
    EXPECT_TRUE(floor.FindsGroundBlock(under, 2.0f * w, 2.0f * h, scale, base));
    EXPECT_FALSE(floor.FindsGroundBlock(over, 2.0f * w, 2.0f * h, scale, base));
    EXPECT_FALSE(floor.FindsGroundBlock(under, 2.0f * w, 2.0f * h, scale, base - 40.0f)) << "another ground";
    EXPECT_FALSE(floor.FindsGroundBlock(under, 7.0f, 2.0f * h, scale, base)) << "off the map";

    // A noted change is worked out again; so is everything after an invalidation.
    ridge(Cell(0, 150));
    for (int32_t i = 4; i < 16; ++i)
        floor.NoteChange(i, 5);
    floor.Refresh(fine.data(), w, h, scale, base);
    EXPECT_FALSE(floor.FindsGroundBlock(under, 2.0f * w, 2.0f * h, scale, base));
    ridge(Cell(55, 500)); // high ground no line is ever stopped by
    floor.Invalidate();
    floor.Refresh(fine.data(), w, h, scale, base);
    EXPECT_FALSE(floor.FindsGroundBlock(under, 2.0f * w, 2.0f * h, scale, base));
    ridge(Cell(22, 500)); // trees on it
    floor.Invalidate();
    floor.Refresh(fine.data(), w, h, scale, base);
    EXPECT_TRUE(floor.FindsGroundBlock(under, 2.0f * w, 2.0f * h, scale, base));

    floor.Refresh(nullptr, 0, 0, scale, base);
    EXPECT_FALSE(floor.FindsGroundBlock(under, 2.0f * w, 2.0f * h, scale, base));
}

// Lines whose float walk drifts from their exact points by more than the ground's own room: each
// step is under half a float step, so the walk never moves while the exact point goes on, across
// a cell's edge or under its ground. A block is reported only where the walk itself meets ground,
// and the same lines taken plainly across are reported.
TEST(SightFloor, ABlockFoundAllowsForTheWalksDrift)
{
    // 400 x 400 cells over 800 m; metres of ground a height index.
    const int32_t w = 400, h = 400;
    const float scale = 1.0f, base = 0.0f;
    // Near x = 600 a step under 3.05e-5 leaves a float where it is.
    constexpr float kStill = 3.0e-5f;
    struct Case {
        float x, y, z;
        float stepX, stepY, stepZ;
        bool across; // along y (the drift in x) or along x
    };
    // Low ground (index 100) up to x = 600 and y = 600, high ground (index 700) past either.
    std::vector<uint16_t> fine(static_cast<size_t>(w * h));
    for (int32_t i = 0; i < w; ++i)
        for (int32_t j = 0; j < h; ++j)
            fine[static_cast<size_t>(i * h + j)] = Cell(0, i >= 300 || j >= 300 ? 700 : 100);
    // A level stretch of ground at 600 m for the height cases: x 100 to 200 m.
    for (int32_t i = 50; i < 100; ++i)
        for (int32_t j = 0; j < 300; ++j)
            fine[static_cast<size_t>(i * h + j)] = Cell(0, 600);
    SightFloor floor;
    floor.Refresh(fine.data(), w, h, scale, base);

    std::vector<Case> cases;
    for (const float gap : {1.0e-4f, 5.0e-4f, 1.0e-3f, 2.0e-3f, 4.0e-3f, 8.0e-3f}) {
        // Drifting under the ground: along y over the 600-m stretch, falling a little each step.
        cases.push_back({150.5f, 1.0f, 600.0f + gap, 0.0f, 2.0f, -kStill, true});
        // Drifting across x = 600 into the high ground, at a height between the two grounds.
        cases.push_back({600.0f - gap, 1.0f, 300.0f, kStill, 2.0f, 0.0f, true});
        // The same across y = 600.
        cases.push_back({401.0f, 600.0f - gap, 300.0f, 2.0f, kStill, 0.0f, false});
    }
    int found = 0;
    for (size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SightSampleRun run;
        run.x = c.x, run.y = c.y, run.z = c.z, run.stepX = c.stepX, run.stepY = c.stepY, run.stepZ = c.stepZ;
        run.count = c.across ? 290 : 95;
        const bool met = WalkMeetsGround(fine, w, h, run, scale, base);
        if (floor.FindsGroundBlock(run, 2.0f * w, 2.0f * h, scale, base)) {
            EXPECT_TRUE(met) << n;
        }
        // Plainly under the ground, or plainly across the edge, it is found.
        if (c.stepZ != 0.0f)
            run.z = 599.9f;
        else if (c.across)
            run.x = 601.0f;
        else
            run.y = 601.0f;
        ASSERT_TRUE(WalkMeetsGround(fine, w, h, run, scale, base)) << n;
        found += floor.FindsGroundBlock(run, 2.0f * w, 2.0f * h, scale, base);
    }
    EXPECT_EQ(found, static_cast<int>(cases.size()));
}

// Whatever the ground and the line, a block it reports is one the sampling loop meets; and a
// line plainly under a hill is reported.
TEST(SightFloor, ABlockFoundIsOneTheSamplingLoopMeets)
{
    const int32_t w = 120, h = 90;
    std::mt19937 random(31);
    std::uniform_int_distribution<int> index(250, 330);
    std::uniform_int_distribution<int> type(0, 63);
    std::vector<uint16_t> fine(static_cast<size_t>(w * h));
    for (int32_t i = 0; i < w; ++i)
        for (int32_t j = 0; j < h; ++j) {
            // Rolling ground with an odd cell of any type, never-stopping ones among them.
            const int hill = static_cast<int>(40.0 * std::sin(i * 0.07) * std::cos(j * 0.05));
            fine[static_cast<size_t>(i * h + j)] =
                Cell(type(random) % 7 == 0 ? type(random) : 0, index(random) + hill);
        }
    SightFloor floor;
    const float scale = 0.06f, base = -3.0f;
    floor.Refresh(fine.data(), w, h, scale, base);
    std::uniform_real_distribution<float> place(-20.0f, 260.0f);
    std::uniform_real_distribution<float> height(10.0f, 20.0f);
    int found = 0;
    for (int n = 0; n < 4000; ++n) {
        const float x1 = place(random), y1 = place(random), x2 = place(random), y2 = place(random);
        const float z1 = height(random), z2 = height(random);
        const float distance = std::hypot(x2 - x1, y2 - y1);
        if (distance < 3.0f)
            continue;
        SightSampleRun run;
        run.x = x1, run.y = y1, run.z = z1;
        run.stepX = (x2 - x1) * (2.0f / distance), run.stepY = (y2 - y1) * (2.0f / distance);
        run.stepZ = (z2 - z1) * (2.0f / distance);
        run.count = static_cast<int32_t>(std::ceil(distance * 0.5f)) - 1;
        if (floor.FindsGroundBlock(run, 2.0f * w, 2.0f * h, scale, base)) {
            ++found;
            EXPECT_TRUE(WalkMeetsGround(fine, w, h, run, scale, base)) << n;
        }
    }
    EXPECT_GT(found, 500);

    SightSampleRun buried;
    buried.x = 10.0f, buried.y = 10.0f, buried.z = -10.0f, buried.stepX = 2.0f, buried.count = 50;
    EXPECT_TRUE(floor.FindsGroundBlock(buried, 2.0f * w, 2.0f * h, scale, base));
    buried.z = 1000.0f;
    EXPECT_FALSE(floor.FindsGroundBlock(buried, 2.0f * w, 2.0f * h, scale, base));
}

// Lines over rough ground answer bit for bit as when every sample is looked at in order (as a
// caller wanting the stop point has it), before and after the ground under them changes.
TEST(SightFloor, LinesAnswerAsWhenEverySampleIsLookedAt)
{
    auto map = FlatMap(8);
    std::mt19937 random(41);
    std::uniform_int_distribution<int> index(200, 400);
    std::uniform_int_distribution<int> type(0, 63);
    auto roughen = [&] {
        for (int i = 0; i < map->FineWidth(); ++i)
            for (int j = 0; j < map->FineHeight(); ++j)
                map->FineCell(i, j) = Cell(type(random) % 5 == 0 ? type(random) : 0, index(random));
    };
    roughen();
    TestUnits units;
    units.units = {{50, 50, 4, 0}};
    map->SetSightUnits(&units);
    std::uniform_real_distribution<float> place(-10.0f, 170.0f);
    std::uniform_real_distribution<float> height(0.0f, 12.0f);
    int closed = 0;
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < 1500; ++n) {
            const float p[6] = {place(random), place(random), height(random),
                                place(random), place(random), height(random)};
            float quick = -1.0f, ordered = -1.0f, distance = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
            map->TraceLineOfSight(n & 1, n & 2, n & 4, p[0], p[1], p[2], p[3], p[4], p[5], quick, distance);
            map->TraceLineOfSight(n & 1, n & 2, n & 4, p[0], p[1], p[2], p[3], p[4], p[5], ordered, distance,
                                  &x, &y, &z);
            EXPECT_EQ(std::bit_cast<uint32_t>(quick), std::bit_cast<uint32_t>(ordered)) << round << " " << n;
            closed += quick == 0.0f;
        }
        roughen();
    }
    EXPECT_GT(closed, 300);
}

// A ridge closes a line; lowered cell by cell it opens it again at the next asking.
TEST(SightFloor, GroundChangedUnderALineIsSeenAtOnce)
{
    auto map = FlatMap(10);
    Paint(*map, 100.0f, 0.0f, 104.0f, 200.0f, 0, kGroundIndex + 200);
    float visibility = -1.0f, distance = 0.0f;
    const float eye = GroundMetres();
    map->TraceLineOfSight(false, false, false, 20.0f, 51.0f, eye, 180.0f, 51.0f, eye, visibility, distance);
    EXPECT_EQ(visibility, 0.0f);
    Paint(*map, 100.0f, 0.0f, 104.0f, 200.0f, 0);
    map->TraceLineOfSight(false, false, false, 20.0f, 51.0f, eye, 180.0f, 51.0f, eye, visibility, distance);
    EXPECT_EQ(visibility, 1.0f);
}

// Each tile's clear height lies just above its tallest thing: the ground of the highest cell, a
// building's walls, an obstacle's top, whichever reaches highest, and never what stands on ground
// no line is stopped by. A change of a cell moves it.
TEST(SightFloor, EachTileIsClearJustAboveItsTallestThing)
{
    const int32_t w = 8, h = 8;
    const float scale = 0.06f, base = -3.0f;
    struct Case {
        int type;
        int index;
        float top;
    };
    const Case cases[] = {
        {0, 300, 300 * scale + base},                       // open ground
        {0, 700, 700 * scale + base},                       // a higher cell of open ground
        {1, 300, 300 * scale + base},                       // open, whatever its obstacle entry says
        {22, 300, 300 * scale + base + 18.0f},              // tall trees
        {16, 300, 300 * scale + base},                      // stops a line at the ground only
        {41, 300, 300 * scale + base + 4.5f},               // a wall
        {45, 300, 300 * scale + base + 6.0f},               // a low building
        {50, 300, 300 * scale + base + 12.0f},              // a tall one
        {55, 900, -std::numeric_limits<float>::infinity()}, // never stops a line
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> fine(w * h, Cell(51, 0));
        fine[3 * h + 4] = Cell(c.type, c.index);
        SightFloor floor;
        floor.Refresh(fine.data(), w, h, scale, base);
        const float clear = TileTop(floor, 7, 7);
        if (std::isinf(c.top)) {
            EXPECT_TRUE(std::isinf(clear) && clear < 0.0f) << c.type;
            continue;
        }
        EXPECT_GT(clear, c.top) << c.type;
        EXPECT_LT(clear, c.top + 0.01f) << c.type;
    }

    std::vector<uint16_t> fine(w * h, Cell(0, 300));
    SightFloor floor;
    floor.Refresh(fine.data(), w, h, scale, base);
    const float open = TileTop(floor, 0, 0);
    fine[5 * h + 5] = Cell(20, 300);
    floor.NoteChange(5, 5);
    floor.Refresh(fine.data(), w, h, scale, base);
    EXPECT_GT(TileTop(floor, 0, 0), open + 8.9f) << "a tree planted";
    floor.Refresh(fine.data(), w, h, scale * 2.0f, base);
    EXPECT_GT(TileTop(floor, 0, 0), 300 * scale * 2.0f + base + 9.0f) << "another height unit";
}

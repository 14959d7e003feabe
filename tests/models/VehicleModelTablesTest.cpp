/*
 * Compares the mesh tables of the vehicle models with figures listed here: how many vertices, runs
 * and triangles a model has, in which order its runs are drawn, and where its points lie. Six
 * models share one set of checks: Cases() holds a row for each, the suite hands the rows to every
 * TEST_P, and the test looks the model up by the row's name. Model 225 and the two distant shapes
 * are built differently and have tests of their own, while model 102 gets a second, finer listing
 * by group.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ModelTablesFixture.h"

using namespace modeltest;

namespace {

// One of the four track runs that open a model; side and upper are each 0 or 1 and together tell
// which run it is.
struct TrackRun {
    int side, upper, triangles;
};

struct VehicleCase {
    const char* name;
    int code;
    // The footprint is least x, least y, greatest x, greatest y, taken over the hull runs. The
    // muzzle has only its y here, because its x and z must equal the pivot's.
    float footprint[4], pivot[3], muzzleY;
    // runs includes fullRuns, but triangles leaves out fullTriangles. For model 102, 293 runs less
    // 135 full-detail ones leave 158 for low detail.
    int vertices, runs, fullRuns, triangles, fullTriangles;
    TrackRun tracks[4];
    // Listed in drawing order. A slot may stand in more than one phase: model 102 has slot 10 in
    // both hull and turret.
    std::vector<int> slots[4]; // hull, turret, gun, barrel
    // Groups in which every run is full-detail only, so nothing of them is left at low detail,
    // such as hull slot 9 of model 126.
    std::set<std::pair<Phase, int>> fullOnlyGroups;
};

// Built on the first call, so it doesn't depend on the order in which static objects are set up.
// The rows are filled by position: a field added to VehicleCase or moved in it must be added or
// moved in each row too.
const std::vector<VehicleCase>& Cases()
{
    static const std::vector<VehicleCase> cases = {
        {"VehicleModel102",
         102,
         {-0.055f, -0.112f, 0.056f, 0.083f},
         {-0.00007f, 0.02634f, 0.06397f},
         0.10963f,
         1300,
         293,
         135,
         424,
         290,
         {{0, 1, 12}, {1, 1, 12}, {0, 0, 12}, {1, 0, 12}},
         {{0, 7, 1, 16, 10, 9, 8, 2, 6}, {10, 12, 11, 4, 14, 3, 13}, {4, 3, 15}, {5}},
         {}},
        {"VehicleModel126",
         126,
         {-0.050f, -0.103f, 0.052f, 0.105f},
         {-0.00027f, 0.02563f, 0.07071f},
         0.12636f,
         1127,
         241,
         129,
         342,
         303,
         {{1, 0, 14}, {0, 0, 14}, {1, 1, 12}, {0, 1, 12}},
         {{0, 2, 7, 8, 13, 1, 11, 12, 10, 9, 6}, {15, 3, 4, 16}, {3, 14, 4}, {5}},
         {{Phase::Hull, 9}}},
        {"VehicleModel127",
         127,
         {-0.050f, -0.101f, 0.050f, 0.104f},
         {-0.00099f, 0.02735f, 0.07162f},
         0.12818f,
         1124,
         243,
         128,
         335,
         303,
         {{0, 1, 12}, {1, 1, 12}, {0, 0, 14}, {1, 0, 14}},
         {{0, 1, 6, 12, 2, 7, 11, 8, 10, 13}, {3, 16, 4, 15}, {4, 14, 3}, {5}},
         {}},
        {"VehicleModel128",
         128,
         {-0.056f, -0.101f, 0.056f, 0.104f},
         {-0.00086f, 0.02758f, 0.07143f},
         0.14186f,
         1227,
         263,
         125,
         407,
         294,
         {{0, 1, 12}, {1, 1, 12}, {0, 0, 14}, {1, 0, 14}},
         {{0, 9, 8, 1, 6, 12, 2, 7, 11}, {9, 10, 13, 3, 16, 4, 15}, {4, 14, 3}, {5}},
         {}},
        {"VehicleModel43",
         43,
         {-0.050f, -0.115f, 0.050f, 0.090f},
         {0.00026f, 0.03069f, 0.05937f},
         0.08852f,
         919,
         192,
         103,
         296,
         239,
         {{0, 1, 14}, {1, 1, 14}, {0, 0, 12}, {1, 0, 12}},
         {{0, 1, 6, 2, 7, 13, 16}, {3, 4, 8, 9}, {15, 3, 4}, {5}},
         {{Phase::Hull, 13}, {Phase::Gun, 4}}},
        {"VehicleModel36",
         36,
         {-0.057f, -0.131f, 0.059f, 0.107f},
         {0.00121f, 0.04179f, 0.07537f},
         0.11157f,
         1171,
         268,
         131,
         366,
         269,
         {{0, 1, 12}, {1, 1, 12}, {0, 0, 12}, {1, 0, 12}},
         {{0, 7, 1, 2, 6, 13, 8, 10}, {3, 12, 4, 11, 16}, {3, 14, 4}, {5}},
         {{Phase::Turret, 16}, {Phase::Gun, 4}}},
    };
    return cases;
}

class VehicleModelTables : public testing::TestWithParam<VehicleCase> {};

TEST_P(VehicleModelTables, CountsAndConstantsAsTheTableGives)
{
    const VehicleCase& c = GetParam();
    const MeshModel& m = Vehicle(c.name);
    EXPECT_EQ(m.code, c.code);
    EXPECT_EQ(m.vertexCount, c.vertices);
    EXPECT_EQ(m.runCount, c.runs);
    int full = 0, triangles = 0, fullTriangles = 0, runVertices = 0;
    for (int i = 0; i < m.runCount; ++i) {
        const MeshRun& r = m.runs[i];
        // The sum so far is where the next run must start, so a gap or an overlap between two runs
        // fails here.
        EXPECT_EQ(r.first, runVertices) << "runs take their vertices in drawing order";
        runVertices += Vertices(r);
        (r.fullDetailOnly ? fullTriangles : triangles) += r.triangles;
        full += r.fullDetailOnly;
    }
    EXPECT_EQ(runVertices, c.vertices);
    // A run of n triangles, be it fan, strip or single, takes n + 2 vertices, so the total is the
    // triangles plus two for each run. For model 102: 424 + 290 + 2 * 293 = 1300.
    EXPECT_EQ(c.vertices, triangles + fullTriangles + 2 * c.runs);
    EXPECT_EQ(full, c.fullRuns);
    EXPECT_EQ(triangles, c.triangles);
    EXPECT_EQ(fullTriangles, c.fullTriangles);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(m.footprint[k], c.footprint[k]);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(m.pivot[k], c.pivot[k]);
    EXPECT_FLOAT_EQ(m.muzzle[0], c.pivot[0]);
    EXPECT_FLOAT_EQ(m.muzzle[1], c.muzzleY);
    EXPECT_FLOAT_EQ(m.muzzle[2], c.pivot[2]);
}

// The order of side and upper isn't the same in all six models: 126 starts with side 1 and upper
// 0, the others with side 0 and upper 1. That is why each row lists its own.
TEST_P(VehicleModelTables, TrackRunsComeFirstInTheModelsOrder)
{
    const VehicleCase& c = GetParam();
    const MeshModel& m = Vehicle(c.name);
    for (int k = 0; k < 4; ++k) {
        const MeshRun& r = m.runs[k];
        EXPECT_EQ(r.kind, RunKind::Strip);
        EXPECT_EQ(r.slot, 0);
        EXPECT_EQ(r.phase, Phase::Hull);
        EXPECT_EQ(r.trackSide, c.tracks[k].side) << k;
        EXPECT_EQ(r.trackUpper, c.tracks[k].upper) << k;
        EXPECT_EQ(r.triangles, c.tracks[k].triangles) << k;
    }
    EXPECT_NE(m.runs[4].slot, 0) << "the track group holds the four track runs and nothing else";
}

// Sorts the slots by phase in the order met and compares them as vectors, so order and repeats
// matter; the full-detail-only groups are compared as a set.
TEST_P(VehicleModelTables, GroupsFollowTheSlotsOfEachPhase)
{
    const VehicleCase& c = GetParam();
    const MeshModel& m = Vehicle(c.name);
    std::vector<int> slots[4];
    std::set<std::pair<Phase, int>> fullOnly;
    const Phase phases[4] = {Phase::Hull, Phase::Turret, Phase::Gun, Phase::Barrel};
    int last = 0;
    for (const GroupCounts& g : Groups(m)) {
        // For a phase not in the list, find returns the end of the array and p becomes 4. The
        // ASSERT then stops the test before p is used as an index into slots.
        const int p = static_cast<int>(std::find(phases, phases + 4, g.phase) - phases);
        ASSERT_LT(p, 4);
        EXPECT_GE(p, last) << "phases are drawn hull, turret, gun, barrel";
        last = p;
        slots[p].push_back(g.slot);
        // Index 0 counts the runs drawn at either detail, index 1 those of full detail alone.
        if (g.Runs(0) == 0)
            fullOnly.insert({g.phase, g.slot});
    }
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(slots[p], c.slots[p]) << "phase " << p;
    EXPECT_EQ(fullOnly, c.fullOnlyGroups);
}

TEST_P(VehicleModelTables, RunKindsAndSizesKeepTheirLimits)
{
    const MeshModel& m = Vehicle(GetParam().name);
    for (int i = 0; i < m.runCount; ++i) {
        const MeshRun& r = m.runs[i];
        if (r.kind == RunKind::Fan) {
            EXPECT_GE(r.triangles, 2);
            EXPECT_LE(r.triangles, 9);
        } else if (r.kind == RunKind::Strip) {
            EXPECT_TRUE(r.triangles == 12 || r.triangles == 14);
            EXPECT_GE(r.trackSide, 0) << "strips only on tracks";
        } else {
            EXPECT_EQ(r.triangles, 1);
        }
        // Comparing the two conditions checks both directions: slot 5 appears in no other phase,
        // and the barrel uses no other slot.
        EXPECT_EQ(r.slot == 5, r.phase == Phase::Barrel) << "slot 5 is the barrel's alone";
    }
}

// Goes over every vertex once, gathering the hull's extent, the lowest track point and the
// barrel's front and centre. The constants are stored apart from the points, so changing one
// without the other fails here.
TEST_P(VehicleModelTables, GeometryAgreesWithTheConstants)
{
    const VehicleCase& c = GetParam();
    const MeshModel& m = Vehicle(c.name);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    float trackLow = 1e9f, barrelFront = -1e9f;
    double barrelX = 0, barrelZ = 0;
    int barrelVertices = 0;
    for (int i = 0; i < m.runCount; ++i) {
        const MeshRun& r = m.runs[i];
        for (int v = r.first; v < r.first + Vertices(r); ++v) {
            const float* p = Position(m, v);
            const float* uv = m.uvs + 2 * v;
            // Track runs are in the hull phase and count toward the footprint, but the barrel
            // doesn't: model 102 has its muzzle at y 0.10963 and its footprint ends at 0.083.
            if (r.phase == Phase::Hull)
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], p[k]);
                    hi[k] = std::max(hi[k], p[k]);
                }
            // Tracks are left out of the 0 to 1 check on texture coordinates, because v on them
            // spans 10 or more.
            if (r.trackSide >= 0)
                trackLow = std::min(trackLow, p[2]);
            else {
                EXPECT_GE(uv[0], 0.0f);
                EXPECT_LE(uv[0], 1.0f);
                EXPECT_GE(uv[1], 0.0f);
                EXPECT_LE(uv[1], 1.0f);
            }
            if (r.phase == Phase::Barrel) {
                barrelFront = std::max(barrelFront, p[1]);
                barrelX += p[0];
                barrelZ += p[2];
                ++barrelVertices;
            }
        }
    }
    EXPECT_NEAR(lo[0], c.footprint[0], 0.0005);
    EXPECT_NEAR(lo[1], c.footprint[1], 0.0005);
    EXPECT_NEAR(hi[0], c.footprint[2], 0.0005);
    EXPECT_NEAR(hi[1], c.footprint[3], 0.0005);
    EXPECT_FLOAT_EQ(trackLow, 0.0f);
    EXPECT_GE(lo[2], 0.0f);
    EXPECT_GE(hi[2], 0.055f) << "hull top";
    EXPECT_LE(hi[2], 0.065f) << "hull top";
    EXPECT_FLOAT_EQ(barrelFront, c.muzzleY);
    // The mean of the barrel's vertices stands for its axis, which holds as long as they lie
    // evenly around it.
    EXPECT_NEAR(barrelX / barrelVertices, c.pivot[0], 0.0004) << "barrel on the axis through the pivot";
    EXPECT_NEAR(barrelZ / barrelVertices, c.pivot[2], 0.0004);
}

// Checks the direction of v in two ways: step by step along one edge of each strip, and between
// its rearmost and foremost vertices.
TEST_P(VehicleModelTables, TrackTexturesRunTowardTheFront)
{
    const MeshModel& m = Vehicle(GetParam().name);
    for (int k = 0; k < 4; ++k) {
        const MeshRun& r = m.runs[k];
        float vLow = 1e9f, vHigh = -1e9f, yMin = 1e9f, yMax = -1e9f, vAtYMin = 0, vAtYMax = 0;
        for (int v = r.first; v < r.first + Vertices(r); ++v) {
            const float* p = Position(m, v);
            const float* uv = m.uvs + 2 * v;
            EXPECT_TRUE(uv[0] == 0.0f || uv[0] == 1.0f) << "u runs across the band";
            vLow = std::min(vLow, uv[1]);
            vHigh = std::max(vHigh, uv[1]);
            if (p[1] < yMin) {
                yMin = p[1];
                vAtYMin = uv[1];
            }
            if (p[1] > yMax) {
                yMax = p[1];
                vAtYMax = uv[1];
            }
            // Strip vertices alternate between the two edges, so v - 2 is the neighbour on the
            // same edge. The parity test keeps to the edge of the first vertex: with first = 14 it
            // takes 16, 18 and so on.
            if (v >= r.first + 2 && v % 2 == r.first % 2) {
                const float dy = p[1] - Position(m, v - 2)[1], dv = uv[1] - m.uvs[2 * (v - 2) + 1];
                // Where y hardly changes its sign means nothing, so steps under 1e-6 pass whatever
                // v does.
                EXPECT_TRUE((dy >= 0) == (dv >= 0) || std::fabs(dy) < 1e-6f) << "v grows toward +y";
            }
        }
        EXPECT_GE(vHigh - vLow, 10.0f);
        EXPECT_LE(vHigh - vLow, 16.0f);
        EXPECT_GT(vAtYMax, vAtYMin);
    }
}

// The row's name becomes the last part of the test's name. gtest accepts only letters, digits and
// underscores there, and no name twice.
INSTANTIATE_TEST_SUITE_P(SixModels, VehicleModelTables, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<VehicleCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(VehicleModel102, TwentyGroupsAsListed)
{
    struct Row {
        Phase phase;
        // Strips have no column and show only in the triangles: hull slot 0 has no fans or
        // singles, but 4 * 12 = 48 triangles.
        int slot, fans, singles, triangles, fullFans, fullSingles, fullTriangles;
    };
    const Row rows[] = {
        {Phase::Hull, 0, 0, 0, 48, 0, 0, 0},     {Phase::Hull, 7, 11, 0, 24, 16, 0, 32},
        {Phase::Hull, 1, 38, 6, 105, 25, 7, 68}, {Phase::Hull, 16, 10, 0, 22, 0, 0, 0},
        {Phase::Hull, 10, 6, 0, 12, 0, 0, 0},    {Phase::Hull, 9, 8, 1, 22, 4, 0, 8},
        {Phase::Hull, 8, 1, 0, 4, 5, 1, 15},     {Phase::Hull, 2, 12, 1, 28, 3, 0, 6},
        {Phase::Hull, 6, 5, 0, 10, 4, 0, 8},     {Phase::Turret, 10, 3, 0, 6, 8, 0, 16},
        {Phase::Turret, 12, 1, 0, 4, 0, 0, 0},   {Phase::Turret, 11, 2, 0, 8, 2, 0, 4},
        {Phase::Turret, 4, 5, 0, 13, 2, 7, 13},  {Phase::Turret, 14, 7, 1, 26, 0, 4, 4},
        {Phase::Turret, 3, 9, 2, 26, 16, 6, 54}, {Phase::Turret, 13, 5, 1, 20, 0, 2, 2},
        {Phase::Gun, 4, 4, 0, 16, 7, 2, 18},     {Phase::Gun, 3, 5, 1, 12, 11, 0, 34},
        {Phase::Gun, 15, 3, 0, 6, 2, 1, 8},      {Phase::Barrel, 5, 6, 0, 12, 0, 0, 0},
    };
    const std::vector<GroupCounts> groups = Groups(Vehicle("VehicleModel102"));
    // The loop uses the group number as an index into rows, so a different number of groups has to
    // stop the test here.
    ASSERT_EQ(groups.size(), std::size(rows));
    int lowRuns = 0, lowTriangles = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        const GroupCounts& g = groups[i];
        const Row& r = rows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(g.phase, r.phase);
        EXPECT_EQ(g.slot, r.slot);
        EXPECT_EQ(g.fans[0], r.fans);
        EXPECT_EQ(g.singles[0], r.singles);
        EXPECT_EQ(g.triangles[0], r.triangles);
        EXPECT_EQ(g.fans[1], r.fullFans);
        EXPECT_EQ(g.singles[1], r.fullSingles);
        EXPECT_EQ(g.triangles[1], r.fullTriangles);
        lowRuns += g.Runs(0);
        lowTriangles += g.triangles[0];
    }
    // The listed fans and singles come to 154, and the four track strips make it 158, which agrees
    // with 293 - 135 from the table.
    EXPECT_EQ(lowRuns, 158);
    EXPECT_EQ(lowTriangles, 424);
}

// Unlike the six models above, this one has no full-detail runs and no strips: its tracks are fans
// in slot 0, and four untextured runs come before everything else.
TEST(VehicleModel225, BlackGroupThenFansAndSingleTrianglesByPhase)
{
    const MeshModel& m = Vehicle("VehicleModel225");
    EXPECT_EQ(m.code, 225);
    ASSERT_GE(m.runCount, 4);
    // Each run is written as a letter for its kind and its number of triangles; 11 characters
    // cover just the first four.
    EXPECT_EQ(Sequence(m).substr(0, 11), "f5 f5 f2 f2");
    int fans = 0, singles = 0;
    std::set<std::pair<int, int>> tracks;
    std::map<Phase, std::set<int>> slots;
    for (int i = 0; i < m.runCount; ++i) {
        const MeshRun& r = m.runs[i];
        EXPECT_FALSE(r.fullDetailOnly);
        if (i < 4) {
            EXPECT_EQ(r.phase, Phase::Untextured);
            EXPECT_EQ(r.slot, -1);
            continue;
        }
        EXPECT_NE(r.kind, RunKind::Strip);
        (r.kind == RunKind::Fan ? fans : singles)++;
        slots[r.phase].insert(r.slot);
        if (r.slot == 0) {
            EXPECT_EQ(r.kind, RunKind::Fan);
            EXPECT_GE(r.trackSide, 0);
            // A set of pairs, so several fans of the same track part count once.
            tracks.insert({r.trackSide, r.trackUpper});
        } else {
            EXPECT_EQ(r.trackSide, -1);
        }
    }
    EXPECT_EQ(fans, 31);
    EXPECT_EQ(singles, 37);
    EXPECT_EQ(tracks.size(), 4u) << "upper and lower run of each side";
    EXPECT_EQ(slots[Phase::Hull], (std::set<int>{0, 1, 2, 6}));
    EXPECT_EQ(slots[Phase::Turret], (std::set<int>{3, 4}));
    EXPECT_EQ(slots[Phase::Barrel], (std::set<int>{5}));
    // count() looks without adding, whereas slots[Phase::Gun] would create an empty entry.
    EXPECT_EQ(slots.count(Phase::Gun), 0u);
    EXPECT_FLOAT_EQ(m.pivot[1], 0.0403f);
    EXPECT_FLOAT_EQ(m.muzzle[1], 0.13102f);
}

TEST(DistantShapes, RunsAsListed)
{
    const MeshModel& turret = Vehicle("GenericTurretVehicle");
    EXPECT_EQ(Sequence(turret), "s4 s4 s4 s4 f4 f4 f2 f2 f2 f4 f2 f2 f2 f2 f2 f4");
    const int slots[] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 4, 4, 4, 3, 3, 5};
    for (int i = 0; i < turret.runCount; ++i)
        EXPECT_EQ(turret.runs[i].slot, slots[i]) << i;
    // The drawing code writes the barrel's front end into the fan's last three points.
    const MeshRun& barrel = turret.runs[turret.runCount - 1];
    // The barrel is the last run, a fan of 4 triangles and so 6 vertices; the loop visits offsets
    // 2, 3 and 4 from its first.
    for (int v = barrel.first + Vertices(barrel) - 4; v < barrel.first + Vertices(barrel) - 1; ++v)
        EXPECT_FLOAT_EQ(Position(turret, v)[1], 0.147876f) << v;
    const MeshModel& hull = Vehicle("GenericHullVehicle");
    EXPECT_EQ(Sequence(hull), "f4 f2 f3 f2 f3 f2 f2 f2 f2 f2 f2 f2 f2 f2 f2 "
                              "f2 f2 f2 f4 f2 f4 f2 f2 f4 f3 f2 f2 f2 f2 f2 f2");
    // Of the 31 runs the first 4 have slot 2, the next 11 slot 1 and the last 16 slot -1, the
    // value that model 225 has on its untextured runs.
    for (int i = 0; i < hull.runCount; ++i)
        EXPECT_EQ(hull.runs[i].slot, i < 4 ? 2 : i < 15 ? 1 : -1) << i;
}

} // namespace

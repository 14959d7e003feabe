/*
 * Checks the mesh tables of the soldier's pieces against expected numbers: how the triangles are
 * grouped into runs, how many there are, how far the vertices reach and which texture coordinates
 * they carry. Each test looks a piece up by name with Piece and reads it through Sequence,
 * Triangles, Vertices or Position. The two parameterised suites run one body over many rows, while
 * the plain tests measure a single piece or add up several. The tests keep their results in
 * locals, so they can run in any order. One piece can be pinned in several places: Headgear1 has a
 * run list, a triangle total and a height range, and a change to its table must agree with all
 * three.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "ModelTablesFixture.h"

using namespace modeltest;

namespace {

// One row of the run-list suite. In a sequence, s is a strip, f a fan and t a single triangle, and
// the number counts triangles, not vertices: "s20 s20 s3 s3 s3 s3 s3 f5" gives 20 + 20 + 15 + 5 =
// 60, the total expected of Headgear10 further down.
struct PieceCase {
    // Serves both as the lookup key and as the test's name, so it must be unique among the rows
    // and hold only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    const char* sequence;
};

class SoldierPieceTables : public testing::TestWithParam<PieceCase> {};

TEST_P(SoldierPieceTables, RunsAsTheFigureDrawsThem)
{
    const MeshModel& m = Piece(GetParam().name);
    // The comparison is of the whole text, so the order of the runs counts as well as their kinds
    // and sizes.
    EXPECT_EQ(Sequence(m), GetParam().sequence);
    int vertices = 0;
    for (int i = 0; i < m.runCount; ++i) {
        // Runs must lie end to end in the vertex array, without gap or overlap: if run 0 holds 22
        // vertices, run 1 has to start at 22.
        EXPECT_EQ(m.runs[i].first, vertices);
        vertices += Vertices(m.runs[i]);
    }
    // After the loop the sum is the end of the last run, so this catches vertices left over that
    // belong to no run.
    EXPECT_EQ(m.vertexCount, vertices);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, SoldierPieceTables,
    testing::Values(
        PieceCase{"Headgear10", "s20 s20 s3 s3 s3 s3 s3 f5"},
        PieceCase{"Headgear5", "f8 f6 f2 f6 f3 f2 f2 f2 f2 f3 f3 f4 f3 f5 f2 f2 f2 f2 f2 f2 t t t"},
        PieceCase{"Headgear0", "f2 f4 f5 f2 f4 f4 f5 f4 f4 f6 f4 f10"},
        PieceCase{"Headgear4", "f2 f2 f2 f6 f4 f4 f5 f4 f6 f4 f4 f4 t f10"},
        PieceCase{"Headgear7",
                  "f6 f2 f2 f2 f2 f6 f2 f3 f2 f6 f7 f3 f4 f2 f3 f3 f2 f2 f2 f2 f2 f4 f2 f2 f2 f2 f4 f3 f2 "
                  "f2 f2 f2 f2 f4 f3 f2 f2 t t t t t"},
        PieceCase{"Headgear8", "f10 f2 f2 f2 f2 f4 f3 f4 f2 f2 f5 f6 f2 f2 f4 f4 f2 f5 f4 t"},
        PieceCase{"Headgear9",
                  "f4 f2 f4 f2 f2 f6 f8 f2 f2 f2 f2 f2 f2 f4 f4 f4 f4 f6 f2 f4 f2 f2 f2 f2 f2 f3"},
        PieceCase{"Headgear3", "f4 f4 f2 f7 f2 f2 f5 f2 f2 f3 f2 f3 f4 f5 f2 f6 f4 f5 f2 t t"},
        PieceCase{"Headgear1", "f6 f6 f4 f2 f2 s20 s20"}, PieceCase{"Headgear2", "f6 f6 f4 f2 f2 s20"},
        PieceCase{"HeadgearStandard", "f6 f6 f4 f2 f2 s20"}, PieceCase{"L0UpperArm", "f4 s12 s12 s12 f4"},
        PieceCase{"L0Forearm", "s12 f4 s10 f5"}, PieceCase{"L0Thigh", "s14 f3"}, PieceCase{"L0KneeCap", "f3"},
        PieceCase{"L0Shin", "s10"}, PieceCase{"L0Shin12", "s10"}, PieceCase{"L0Shin12Cap", "f3"},
        PieceCase{"L0Shin13", "s10 s8"}, PieceCase{"L0Foot", "f4 t t f2"}, PieceCase{"L1Torso", "s10"},
        PieceCase{"L1Flank", "f4 f4"}, PieceCase{"L1Face", "s10 f5"},
        PieceCase{"L1Headgear1", "f6 f2 s7 s3 s3"}, PieceCase{"L1Headgear2", "f6 s7 s7"},
        PieceCase{"L1HeadgearStandard", "f6 s7 s7"}, PieceCase{"L1UpperArm", "f2 s8"},
        PieceCase{"L1Forearm", "s8 f2 f2 s8 f2"}, PieceCase{"L1Thigh", "s10"}, PieceCase{"L1KneeCap", "f3"},
        PieceCase{"L1Shin13", "s10 s8"}, PieceCase{"L1Foot", "f4 t t f2"}, PieceCase{"L2Torso", "s6"},
        PieceCase{"L2Flank", "f2 f2"}, PieceCase{"L2Face", "s10"}, PieceCase{"L2HeadgearRound", "f5 s10"},
        PieceCase{"L2HeadgearCap", "f5 f3 f2"}, PieceCase{"L2Headgear2", "f5 f3"},
        PieceCase{"L2HeadgearStandard", "f5 f3"}, PieceCase{"L2UpperArm", "s6"}, PieceCase{"L2Forearm", "s6"},
        PieceCase{"L2Thigh", "s6"}, PieceCase{"L2Shin", "s6"}, PieceCase{"L2Foot", "f3"},
        PieceCase{"L3Headgear", "f4"}, PieceCase{"L3Face", "f4"}, PieceCase{"L3UpperArm", "f3"},
        PieceCase{"L3Forearm", "f3"}, PieceCase{"L3Thigh", "f3"}, PieceCase{"L3Shin", "f3"},
        PieceCase{"L3Foot", "f3"}),
    [](const testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.name); });

TEST(SoldierPieces, TorsoFrontAndBackMakeNinetyTwo)
{
    int front = 0;
    for (const char* name :
         {"L0TorsoSidePanel", "L0TorsoCentre", "L0TorsoShoulder", "L0TorsoSidePanelLeft", "L0TorsoFlank"}) {
        const MeshModel& m = Piece(name);
        front += Triangles(m);
        EXPECT_NE(m.altUvs, nullptr) << name << " is drawn again with its back-half coordinates";
    }
    EXPECT_EQ(Sequence(Piece("L0TorsoSidePanel")), "s11");
    EXPECT_EQ(Sequence(Piece("L0TorsoCentre")), "s12");
    EXPECT_EQ(Sequence(Piece("L0TorsoShoulder")), "s6");
    // The five front pieces must hold 46 triangles, doubled because the same meshes serve for the
    // back. The three strips above give 11 + 12 + 6 = 29, which leaves 17 for the left side panel
    // and the flank together.
    EXPECT_EQ(2 * front, 92);
}

TEST(SoldierPieces, FaceHasItsFansAndSingleTriangles)
{
    const MeshModel& face = Piece("L0Face");
    // Maps a fan's triangle count to the number of fans of that size.
    std::map<int, int> fans;
    int singles = 0;
    for (int i = 0; i < face.runCount; ++i)
        if (face.runs[i].kind == RunKind::Fan)
            ++fans[face.runs[i].triangles];
        else if (face.runs[i].kind == RunKind::Triangle)
            ++singles;
        else
            ADD_FAILURE() << "a strip in the face";
    // Comparing whole maps also rejects a fan of an unlisted size. The fans hold 17*2 + 6*3 + 8*4
    // + 4*5 + 2*6 + 2*8 = 132 triangles, and the 7 single ones bring the face to 139.
    EXPECT_EQ(fans, (std::map<int, int>{{2, 17}, {3, 6}, {4, 8}, {5, 4}, {6, 2}, {8, 2}}));
    EXPECT_EQ(singles, 7);
    EXPECT_EQ(Triangles(face), 139);
    // Modelled small: about 0.004 either side.
    for (int v = 0; v < face.vertexCount; ++v)
        EXPECT_LT(std::fabs(Position(face, v)[0]), 0.0055f);
}

TEST(SoldierPieces, TheBackOfTheFinestHeadWearsItsHair)
{
    // The face picture is read from its bottom row up: its band of hair is the top quarter of v.
    // Behind the ears the finest head takes that band, spread across the picture's width, rather
    // than one row (near the chin) drawn out over the whole back.
    const MeshModel& face = Piece("L0Face");
    // An assertion rather than an expectation, because the loop below reads through this pointer.
    ASSERT_NE(face.uvs, nullptr);
    constexpr float kPiF = 3.14159265f;
    // Started the wrong way round so that the first vertex kept sets both. If none were kept the
    // spread would be -1 and the last check would fail.
    float lowU = 1.0f, highU = 0.0f;
    int behind = 0;
    for (int v = 0; v < face.vertexCount; ++v) {
        const float* p = Position(face, v);
        // The angle round the head seen from above, with x and z divided by their own radii so
        // that an oval head is measured like a circle. Zero points along -z and 180 degrees along
        // +z, the back: x = 0, z = 0.0077 gives atan2(0, -1), which is 180 degrees and is kept,
        // while x = 0.004, z = 0.003 gives 90 and is skipped.
        const float around = std::atan2(p[0] / 0.0040f, -(p[2] - 0.003f) / 0.0047f);
        if (std::fabs(around) < 140.0f * kPiF / 180.0f)
            continue;
        ++behind;
        const float u = face.uvs[2 * v], w = face.uvs[2 * v + 1];
        EXPECT_GE(w, 0.75f) << "vertex " << v << " behind the ears";
        lowU = std::min(lowU, u);
        highU = std::max(highU, u);
    }
    EXPECT_GT(behind, 10);
    EXPECT_GE(highU - lowU, 0.3f) << "the hair's columns across the back";
}

TEST(SoldierPieces, TheJumpHelmetSitsOverTheEarsWithANearlyLevelEdge)
{
    // Modelled about the head's centre: its edge (the lowest points of its fans; the single
    // triangles are the straps) stays above the jaw, and rises by little from the nape to the brow,
    // not slanting down from the brow like a bucket tipped back.
    const MeshModel& helmet = Piece("Headgear3");
    float lowest = 1e9f, frontMost = -1e9f, frontLow = 0.0f;
    for (int i = 0; i < helmet.runCount; ++i) {
        if (helmet.runs[i].kind != RunKind::Fan)
            continue;
        for (int v = helmet.runs[i].first; v < helmet.runs[i].first + Vertices(helmet.runs[i]); ++v) {
            const float* p = Position(helmet, v);
            lowest = std::min(lowest, p[2]);
            // Finds the lowest vertex at the very front. Points within 0.001 of the foremost count
            // as equally far forward, and then the lower one wins: after (y 8.0, z 2), the point
            // (8.0005, 1) brings frontLow to 1, while (7.9, -5) is ignored.
            if (p[1] > frontMost + 1e-3f || (std::fabs(p[1] - frontMost) <= 1e-3f && p[2] < frontLow)) {
                // The max keeps a tie lying slightly further back from moving the front line
                // backwards, which would let it creep over several ties.
                frontMost = std::max(frontMost, p[1]);
                frontLow = p[2];
            }
        }
    }
    EXPECT_GE(lowest, -9.0f) << "the edge comes down to the jaw";
    EXPECT_LE(frontLow - lowest, 5.0f) << "the edge slants from the nape to the brow";
}

TEST(SoldierPieces, HeadgearTotalsAndTheComputedCoordinates)
{
    // Each total is the sum of the numbers in that piece's sequence, a t counting as one:
    // Headgear1 is 6 + 6 + 4 + 2 + 2 + 20 + 20 = 60, and Headgear2, with one strip fewer, is 40.
    const std::pair<const char*, int> totals[] = {
        {"Headgear10", 60}, {"Headgear5", 66}, {"Headgear0", 54},       {"Headgear4", 58},
        {"Headgear7", 110}, {"Headgear8", 68}, {"Headgear9", 81},       {"Headgear3", 68},
        {"Headgear1", 60},  {"Headgear2", 40}, {"HeadgearStandard", 40}};
    for (auto [name, total] : totals)
        EXPECT_EQ(Triangles(Piece(name)), total) << name;
    EXPECT_EQ(Piece("Headgear10").uvs, nullptr) << "the game computes its coordinates";
    const MeshModel& helmet = Piece("HeadgearStandard");
    float low = 1e9f, high = -1e9f;
    for (int v = 0; v < helmet.vertexCount; ++v) {
        low = std::min(low, Position(helmet, v)[2]);
        high = std::max(high, Position(helmet, v)[2]);
    }
    // This helmet's heights are stored in the range of the standing figure, whereas Headgear3 and
    // the caps tested below are stored about the head's centre. Limits cannot be carried from one
    // group to the other.
    EXPECT_NEAR(low, 121.3f, 0.05f);
    EXPECT_NEAR(high, 138.9f, 0.05f);
}

TEST(SoldierPieces, CapsSitOnTheHeadNotOverIt)
{
    // Modelled about the head's centre 133.4 up; the finest head (centre 129 in the head frame, 7.1
    // across) lies 4.4 below that. A cap is about as wide as the head it sits on, and a field cap,
    // garrison cap or beret keeps its band above the eyes; the crew helmet comes down over the ears.
    const struct {
        const char* name;
        // The floor for z and the ceiling for the distance from the middle, so widest is a half
        // width: 9.0 allows 18.0 from side to side. A floor of -4.4 is the head's own centre,
        // 133.4 - 4.4 = 129.0.
        float lowest, widest;
    } rows[] = {{"Headgear5", -4.4f, 9.0f},
                {"Headgear7", -16.0f, 9.0f},
                {"Headgear8", -4.4f, 9.0f},
                {"Headgear9", -4.4f, 9.6f}};
    for (const auto& row : rows) {
        const MeshModel& cap = Piece(row.name);
        float low = 1e9f, wide = 0;
        for (int v = 0; v < cap.vertexCount; ++v) {
            low = std::min(low, Position(cap, v)[2]);
            wide = std::max(wide, std::abs(Position(cap, v)[0]));
        }
        EXPECT_GE(low, row.lowest) << row.name;
        EXPECT_LE(wide, row.widest) << row.name;
    }
}

TEST(SoldierPieces, CoarseLevelsKeepTheirBudgets)
{
    // The coarsest figures mix levels: the torso and flanks come from the L2 pieces, the rest from
    // L3. This part is 6 + 2 + 2 = 10 triangles.
    const int torso = Triangles(Piece("L2Torso")) + Triangles(Piece("L2Flank"));
    const int head = Triangles(Piece("L3Headgear")), face = Triangles(Piece("L3Face"));
    const int leg = Triangles(Piece("L3Thigh")) + Triangles(Piece("L3Shin")) + Triangles(Piece("L3Foot"));
    // 10 for the torso, 4 each for headgear and face, and two legs of 3 + 3 + 3 make 36. Level 5
    // keeps only the thighs, 18 + 6 = 24, and level 6 also drops the legs and headgear, 10 + 4 =
    // 14.
    EXPECT_EQ(torso + head + face + 2 * leg, 36) << "level 4";
    EXPECT_EQ(torso + head + face + 2 * Triangles(Piece("L3Thigh")), 24) << "level 5";
    EXPECT_EQ(torso + face, 14) << "level 6";
}

} // namespace

namespace {

// How far a coarser piece reaches along one axis of its joint's frame, in figure units.
struct PieceReach {
    const char* name;
    // Used directly as the index into the position, so it must stay within 0 to 2.
    int axis; // 0 across, 1 forward, 2 up
    float low, high;
};

class CoarsePieceReach : public testing::TestWithParam<PieceReach> {};

TEST_P(CoarsePieceReach, ReachesAsFarAsTheFigureNeeds)
{
    const PieceReach& row = GetParam();
    const MeshModel& m = Piece(row.name);
    float low = 1e9f, high = -1e9f;
    for (int v = 0; v < m.vertexCount; ++v) {
        low = std::min(low, Position(m, v)[row.axis]);
        high = std::max(high, Position(m, v)[row.axis]);
    }
    // Both ends are matched closely, not merely bounded, so a piece that grows fails just as one
    // that shrinks does.
    EXPECT_NEAR(low, row.low, 0.05f);
    EXPECT_NEAR(high, row.high, 0.05f);
}

// Limb pieces hang from their joint at height 0, so their low ends are negative. A high end above
// 0, such as the 1.4 of L0Forearm, laps back over the joint.
INSTANTIATE_TEST_SUITE_P(
    Levels, CoarsePieceReach,
    testing::Values(PieceReach{"L1Torso", 0, -14.0f, 14.0f}, PieceReach{"L1Torso", 2, 63.0f, 114.5f},
                    PieceReach{"L1Face", 2, 111.7f, 130.1f}, PieceReach{"L2Torso", 0, -14.9f, 14.9f},
                    PieceReach{"L2Torso", 2, 63.0f, 114.5f}, PieceReach{"L2Face", 2, 114.2f, 130.1f},
                    PieceReach{"L3Headgear", 2, 121.0f, 138.0f}, PieceReach{"L1UpperArm", 0, 0.0f, 7.9f},
                    PieceReach{"L1UpperArm", 2, -20.0f, 0.0f}, PieceReach{"L1Forearm", 2, -26.6f, 1.3f},
                    PieceReach{"L1Thigh", 2, -34.2f, 0.0f}, PieceReach{"L2HeadgearRound", 2, 125.0f, 136.0f},
                    PieceReach{"L2HeadgearCap", 2, 123.1f, 137.4f},
                    PieceReach{"L0TorsoShoulder", 2, 49.1f, 52.9f}, PieceReach{"L0UpperArm", 2, -22.1f, 0.7f},
                    PieceReach{"L0Forearm", 2, -28.1f, 1.4f}, PieceReach{"L0Thigh", 2, -34.2f, 0.0f},
                    PieceReach{"L0Shin", 2, -34.2f, 0.0f}, PieceReach{"L0Shin13", 2, -32.8f, 0.0f},
                    PieceReach{"L0Foot", 2, -40.3f, -30.0f}, PieceReach{"Headgear1", 2, 127.9f, 140.0f},
                    PieceReach{"Headgear2", 2, 130.2f, 138.6f}),
    [](const testing::TestParamInfo<PieceReach>& info) {
        // The axis is part of the name because a piece may be measured along two of them: L1Torso
        // gives L1Torso_0 and L1Torso_2, where the bare name would be a duplicate, which
        // GoogleTest refuses.
        return std::string(info.param.name) + "_" + std::to_string(info.param.axis);
    });

// The lowest point of each coarser limb piece: hands, knees and soles meet where the joints put them.
TEST(SoldierPieces, CoarseLimbsEndWhereTheirJointsMeet)
{
    // L2 and L3 share the same ends for forearm, thigh and shin. The 0.2 between the two foot rows
    // is real, being four times the tolerance.
    const std::pair<const char*, float> ends[] = {
        {"L2Forearm", -26.8f}, {"L3Forearm", -26.8f}, {"L2Thigh", -34.4f}, {"L3Thigh", -34.4f},
        {"L2Shin", -33.2f},    {"L3Shin", -33.2f},    {"L1Foot", -40.3f},  {"L2Foot", -40.5f}};
    for (auto [name, end] : ends) {
        const MeshModel& m = Piece(name);
        float low = 1e9f;
        for (int v = 0; v < m.vertexCount; ++v)
            low = std::min(low, Position(m, v)[2]);
        EXPECT_NEAR(low, end, 0.05f) << name;
    }
    // The toes are measured along the forward axis and must reach equally far at both levels,
    // although the soles differ slightly in height.
    for (const char* foot : {"L1Foot", "L2Foot"}) {
        const MeshModel& m = Piece(foot);
        float toe = -1e9f;
        for (int v = 0; v < m.vertexCount; ++v)
            toe = std::max(toe, Position(m, v)[1]);
        EXPECT_NEAR(toe, 16.0f, 0.05f) << foot;
    }
}

} // namespace

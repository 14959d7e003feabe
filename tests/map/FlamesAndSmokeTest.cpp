#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <vector>

#include "battle/Battle.h"
#include "map/MapMark.h"
#include "map/SmokeColumnLayout.h"
#include "map/StructureFixture.h"
#include "render/BoundingBox.h"
#include "render/Matrix.h"
#include "shell/GameOptions.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Geometry.h"

namespace {

class FlamesAndSmokeTest : public StructureFixture {
  protected:
    void SetUp() override
    {
        StructureFixture::SetUp();
        map().LoadEffectTextures();
    }
    // Every block in view, camera at the level over the map's middle; recording starts.
    void BeginAll(int level, float x = 150.0f, float y = 150.0f)
    {
        Look(x, y, 45.0f, level);
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        Array2D& blocks = map().BlockVisibility();
        for (uint32_t bx = 0; bx < 5; ++bx)
            for (uint32_t by = 0; by < 5; ++by)
                if (blocks.InBounds(bx, by))
                    blocks.At<uint8_t>(bx, by) = 2;
        calls.clear();
    }
    int CallsWithType(int type) { return CallsWith(map().SmokeColumnTexture(type)); }
    // The sixteen upright flames of a ground patch from the first handed primitive on, drawn last
    // to first: each between its two points spread about the cell's middle, standing on the
    // ground at both ends, its height times the scale tall.
    void ExpectGroundPatch(size_t first, int pattern, float px, float py, float heightScale, float spread)
    {
        ASSERT_GE(handed.size(), first + 16);
        for (int j = 0; j < 16; ++j) {
            const float* f = map().decorationRecords[pattern * 16 + 15 - j];
            const HandedPrimitive& q = handed[first + static_cast<size_t>(j)];
            ASSERT_EQ(q.corners.size(), 4u);
            const float x1 = px + spread * f[0], y1 = py + spread * f[1];
            const float x2 = px + spread * f[2], y2 = py + spread * f[3];
            EXPECT_FLOAT_EQ(q.corners[0][0], x1) << j;
            EXPECT_FLOAT_EQ(q.corners[0][1], y1) << j;
            EXPECT_FLOAT_EQ(q.corners[3][0], x2) << j;
            EXPECT_FLOAT_EQ(q.corners[3][1], y2) << j;
            EXPECT_FLOAT_EQ(q.corners[0][2], static_cast<float>(map().GroundHeight(x1, y1))) << j;
            EXPECT_NEAR(q.corners[1][2] - q.corners[0][2], f[4] * heightScale, 1e-4f) << j;
            EXPECT_NEAR(q.corners[2][2] - q.corners[3][2], f[4] * heightScale, 1e-4f) << j;
        }
    }
    MapMark& AddRecord(int kind, int32_t start, int32_t lifetime)
    {
        auto* mark = new MapMark;
        mark->x = 200.0f;
        mark->y = 200.0f;
        mark->radius = 6.0f;
        mark->kind = kind;
        mark->startStep = start;
        mark->lifetime = lifetime;
        map().SmokeClouds()->AddToEnd(mark);
        return *mark;
    }
};

TEST_F(FlamesAndSmokeTest, FlameLoopRunsEighteenFramesInOnePointTwoSeconds)
{
    const struct {
        float fps, step;
    } cases[] = {{60.0f, 0.25f}, {15.0f, 1.0f}, {4.0f, 3.75f}, {2.0f, 3.75f}, {0.5f, 3.75f}};
    for (const auto& c : cases) {
        app().SetFramesPerSecond(c.fps);
        gFlameAnimationFrame = 0.0f;
        map().DrawAnimatedGround();
        EXPECT_FLOAT_EQ(gFlameAnimationFrame, c.step) << c.fps;
        EXPECT_EQ(map().CurrentFlameTexture(), map().FlameFrameTexture(static_cast<int>(c.step))) << c.fps;
    }
    gFlameAnimationFrame = 17.0f;
    app().SetFramesPerSecond(2.0f);
    map().DrawAnimatedGround();
    EXPECT_FLOAT_EQ(gFlameAnimationFrame, 2.75f) << "the loop wraps";
}

TEST_F(FlamesAndSmokeTest, ABurningBuildingCellDrawsWallFlamesThenAGroundPatch)
{
    Add(46, 5, 5);
    const int pattern = (5 + 5 + 5 * 5) % 29;
    const float cx = 110.0f, cy = 110.0f;
    // Level 6 climbs the walls: first sixteen wall flames in the cell's own frame, each rising
    // (its height + 0.5) times the level's factor, 2 for level 6, from its foot; then the cell
    // again as level 7, the patch's flames at full height and spread on the map. A small fire
    // (level 3) never climbs the walls: its patch alone, a third of the size.
    const struct {
        uint8_t fire;
        size_t wallFlames;
        float patchScale;
    } cases[] = {{6, 16, 1.0f}, {3, 0, 0.33f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fire level " << static_cast<int>(c.fire));
        map().CellEffectLevel(5, 5) = c.fire;
        BeginAll(2);
        Record();
        map().DrawAnimatedGround();
        EXPECT_EQ(calls.size(), c.wallFlames + 16);
        ASSERT_EQ(handed.size(), c.wallFlames + 16);
        for (size_t j = 0; j < c.wallFlames; ++j) {
            const float* f = map().decorationRecords[static_cast<size_t>(pattern) * 16 + j];
            const HandedPrimitive& q = handed[j];
            ASSERT_EQ(q.corners.size(), 4u);
            EXPECT_NEAR(q.corners[1][2] - q.corners[0][2], (f[4] + 0.5f) * 2.0f, 1e-4f) << j;
            EXPECT_NEAR(q.corners[0][2], 2.0f * f[5] + static_cast<float>(map().GroundHeight(cx, cy)), 1e-3f)
                << j;
        }
        ExpectGroundPatch(c.wallFlames, pattern, cx, cy, c.patchScale, c.patchScale);
    }

    map().CellEffectLevel(5, 5) = 6;
    BeginAll(6);
    Record();
    map().DrawAnimatedGround();
    // From high up a box for level 6 and one for 7, each two flat halves 0.936 of its half size
    // across each way: 13 m for level 6, 10 m for 7.
    ASSERT_EQ(handed.size(), 4u);
    for (size_t k = 0; k < handed.size(); ++k) {
        float reach = 0.0f;
        for (const auto& c : handed[k].corners)
            reach = std::max({reach, std::fabs(c[0]), std::fabs(c[1])});
        EXPECT_FLOAT_EQ(reach, 0.48f * 1.95f * (k < 2 ? 13.0f : 10.0f)) << k;
    }
}

TEST_F(FlamesAndSmokeTest, FromHighUpEachFireLevelDrawsItsOwnFlameBox)
{
    // (fire level, half size s, height h, height factor k): from view level 5 up a burning cell is
    // one box seen from above, two flat halves 0.48 (s + 0.95 s) across each way at the highest
    // ground under its corners plus h k.
    const struct {
        uint8_t fire;
        float s, h, k;
    } cases[] = {{5, 7.5f, 5.0f, 0.5f}, {1, 6.0f, 5.0f, 0.5f},   {7, 10.0f, 5.0f, 0.1f},
                 {3, 8.0f, 5.0f, 0.1f}, {2, 11.0f, 12.0f, 0.9f}, {4, 11.0f, 12.0f, 0.9f}};
    const float cx = 110.0f, cy = 110.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fire level " << static_cast<int>(c.fire));
        map().CellEffectLevel(5, 5) = c.fire;
        BeginAll(6);
        Record();
        map().DrawAnimatedGround();
        ASSERT_EQ(handed.size(), 2u);
        float hi = -1.0e9f;
        for (const float dx : {-c.s, c.s})
            for (const float dy : {-c.s, c.s})
                hi = std::max(hi, static_cast<float>(map().GroundHeight(cx + dx, cy + dy)));
        const float w = 0.48f * (c.s + 0.95f * c.s);
        for (const HandedPrimitive& q : handed) {
            ASSERT_EQ(q.corners.size(), 4u);
            float reach = 0.0f;
            for (const auto& corner : q.corners) {
                reach = std::max({reach, std::fabs(corner[0]), std::fabs(corner[1])});
                EXPECT_NEAR(corner[2], hi + c.h * c.k, 1e-3f);
            }
            EXPECT_FLOAT_EQ(reach, w);
        }
        // The second half is the first mirrored: u runs 0 to -1.
        EXPECT_FLOAT_EQ(handed[0].corners[2][3], 1.0f);
        EXPECT_FLOAT_EQ(handed[1].corners[2][3], -1.0f);
    }
}

TEST_F(FlamesAndSmokeTest, BelowLevelFiveAFlameBoxLeansInFromItsFourSides)
{
    // Four faces, each from the square's edge s out on the lowest ground to an edge 0.95 s out at
    // the highest ground plus h; the picture's u runs 0 to 1 along the foot, 0.2 to 0.8 along the
    // top. The face toward -y comes first, then +x, +y and -x.
    const float x = 110.0f, y = 110.0f, s = 6.0f, h = 5.0f;
    BeginAll(2);
    Record();
    map().DrawGroundedSprite(x, y, s, h, 0.5f, false);
    ASSERT_EQ(handed.size(), 4u);
    float lo = 1.0e9f, hi = -1.0e9f;
    for (const float dx : {-s, s})
        for (const float dy : {-s, s}) {
            const float g = static_cast<float>(map().GroundHeight(x + dx, y + dy));
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
    const float i = 0.95f * s;
    // x, y, z, u, v of the four corners of each face.
    const float faces[4][4][5] = {
        {{-s, -s, lo, 0, 0},
         {-i, -i, hi + h, 0.2f, 0.988f},
         {i, -i, hi + h, 0.8f, 0.988f},
         {s, -s, lo, 1, 0}},
        {{s, -s, lo, 0, 0}, {i, -i, hi + h, 0.2f, 0.988f}, {i, i, hi + h, 0.8f, 0.988f}, {s, s, lo, 1, 0}},
        {{s, s, lo, 0, 0}, {i, i, hi + h, 0.2f, 0.988f}, {-i, i, hi + h, 0.8f, 0.988f}, {-s, s, lo, 1, 0}},
        {{-s, s, lo, 0, 0},
         {-i, i, hi + h, 0.2f, 0.988f},
         {-i, -i, hi + h, 0.8f, 0.988f},
         {-s, -s, lo, 1, 0}},
    };
    for (int f = 0; f < 4; ++f) {
        ASSERT_EQ(handed[f].corners.size(), 4u);
        for (int k = 0; k < 4; ++k)
            for (int e = 0; e < 5; ++e)
                EXPECT_NEAR(handed[f].corners[k][e], faces[f][k][e], 1e-3f)
                    << "face " << f << " corner " << k;
    }
}

TEST_F(FlamesAndSmokeTest, LargeFiresInATwoByTwoGroupRiseAsOneColumn)
{
    game().SetOption(kOptionSmokeGraphics, 2);
    // Levels 6 and 7 together make one column of twelve puffs; a cell at level 4 breaks the
    // group into a column each.
    const struct {
        uint8_t corner;
        int puffs;
        const char* what;
    } cases[] = {{6, 12, "one column"}, {4, 48, "four columns"}};
    for (const auto& c : cases) {
        for (int x = 4; x < 6; ++x)
            for (int y = 6; y < 8; ++y)
                map().CellEffectLevel(x, y) = x == 4 && y == 6 ? c.corner : 7;
        BeginAll(2, 20.0f, 60.0f);
        map().DrawSmoke();
        renderer().DrawDeferredPool();
        device().Flush();
        EXPECT_EQ(CallsWithType(1), c.puffs) << c.what;
    }
}

TEST_F(FlamesAndSmokeTest, ColumnsOffTheMapOrInHiddenBlocksAreNotDrawn)
{
    game().SetOption(kOptionSmokeGraphics, 2);
    BeginAll(2);
    EXPECT_EQ(map().DrawSmokeColumn(-1, -1.0f, 50.0f, 8.0f, false, 1, false, 1.0f, 1.0f), -1);
    EXPECT_EQ(map().DrawSmokeColumn(-1, 50.0f, 400.0f, 8.0f, false, 1, false, 1.0f, 1.0f), -1);
    EXPECT_EQ(map().DrawSmokeColumn(-1, NAN, 50.0f, 8.0f, false, 1, false, 1.0f, 1.0f), -1);
    map().BlockVisibility().At<uint8_t>(0, 0) = 0;
    EXPECT_EQ(map().DrawSmokeColumn(7, 30.0f, 30.0f, 8.0f, false, 1, false, 1.0f, 1.0f), -1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(map().DrawSmokeColumn(7, 130.0f, 130.0f, 8.0f, false, 1, false, 1.0f, 1.0f), 7);
    EXPECT_EQ(map().DrawSmokeColumn(20, 130.0f, 130.0f, 8.0f, false, 1, false, 1.0f, 1.0f), 7);
}

// The puffs' corners as the renderer got them, taken back from camera space to the map's metres
// through the inverse of the scene's camera matrix.
struct PuffCorners {
    float inverse[3][3] = {};
    float shift[3] = {};
    std::vector<std::array<float, 3>> world;

    explicit PuffCorners(const Matrix& camera)
    {
        const float(&m)[4][4] = camera.m;
        const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                          m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                          m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // The cofactor of (c, r) over the determinant.
                const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
                inverse[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
            }
            shift[r] = m[3][r];
        }
    }
    static void Listen(const Renderer::ModelCall& call, void* context)
    {
        auto& self = *static_cast<PuffCorners*>(context);
        const float(&m)[4][4] = gRenderer->Current().m;
        for (int i = 0; i < call.vertices; ++i) {
            const float* p = call.positions + 3 * i;
            float q[3];
            for (int c = 0; c < 3; ++c)
                q[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c] - self.shift[c];
            std::array<float, 3> w{};
            for (int c = 0; c < 3; ++c)
                w[static_cast<size_t>(c)] =
                    q[0] * self.inverse[0][c] + q[1] * self.inverse[1][c] + q[2] * self.inverse[2][c];
            self.world.push_back(w);
        }
    }
};

// The corners of everything the drawing hands the renderer, in the map's metres.
template <class Draw> std::vector<std::array<float, 3>> CornersOf(Draw draw)
{
    PuffCorners corners(gRenderer->Current());
    gRenderer->SetModelCallListener(PuffCorners::Listen, &corners);
    draw();
    gRenderer->SetModelCallListener(nullptr, nullptr);
    return std::move(corners.world);
}

// The puff chains at their start, without jitter.
void StillChains(Battlefield& map)
{
    for (auto& offset : map.decorationOffsets)
        offset[0] = offset[1] = 0.0f;
    std::fill(std::begin(map.decorationSteps), std::end(map.decorationSteps), 0);
}

// How high above the ground the highest puff's middle stands (four corners a puff).
float HighestPuffMiddle(const std::vector<std::array<float, 3>>& world, float ground)
{
    float highest = -1e9f;
    for (size_t q = 0; q + 4 <= world.size(); q += 4) {
        float z = 0.0f;
        for (size_t k = 0; k < 4; ++k)
            z += world[q + k][2] * 0.25f;
        highest = std::max(highest, z - ground);
    }
    return highest;
}

TEST_F(FlamesAndSmokeTest, TheBoxAColumnIsCulledByHoldsEveryPuff)
{
    // Every column type, raised and lowered, from the ground and from high up, still air and a
    // strong wind from two quarters, both smoke settings: no corner of a puff leaves the box.
    for (int type = 0; type <= 4; ++type) {
        for (bool lowered : {false, true}) {
            for (int level : {2, 6}) {
                for (int wind : {0, 3}) {
                    for (float direction : {0.0f, 135.0f}) {
                        for (int option : {1, 2}) {
                            battle().conditionL = wind;
                            battle().direction = direction;
                            game().SetOption(kOptionSmokeGraphics, option);
                            BeginAll(level);
                            map().AdvancePuffChains(530.0f);
                            const SmokeColumnLayout layout =
                                LayOutSmokeColumn(map(), -1, 200.0f, 200.0f, 6.0f, lowered, type, 0.7f);
                            ASSERT_TRUE(layout.valid);
                            int32_t chain = -1;
                            const auto world = CornersOf([&] {
                                chain = map().DrawSmokeColumn(-1, 200.0f, 200.0f, 6.0f, lowered, type, false,
                                                              0.7f, 1.0f);
                            });
                            std::ostringstream where;
                            where << "type " << type << " lowered " << lowered << " level " << level
                                  << " wind " << wind << " from " << direction << " option " << option;
                            ASSERT_GE(chain, 0) << where.str();
                            ASSERT_FALSE(world.empty()) << where.str();
                            for (const auto& w : world) {
                                for (int axis = 0; axis < 3; ++axis) {
                                    ASSERT_GE(w[static_cast<size_t>(axis)], layout.boxLow[axis] - 1e-3f)
                                        << where.str() << " axis " << axis;
                                    ASSERT_LE(w[static_cast<size_t>(axis)], layout.boxHigh[axis] + 1e-3f)
                                        << where.str() << " axis " << axis;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST_F(FlamesAndSmokeTest, TheBoxABlockIsCulledByHoldsEveryFlameOfItsCells)
{
    // Burning cells in the four corners of block (1, 1) on uneven ground, one of them a
    // building's, at every fire level and from every view level: no corner of a flame leaves the
    // box the block is classified with, neither past its edges nor above its top.
    UseMap(20, 20,
           [](int x, int y) { return 10.0f + 1.5f * static_cast<float>(x) + static_cast<float>(x * y % 7); });
    map().LoadEffectTextures();
    Add(46, 7, 7);
    // The flame loop's place is left as found: the suite's pictures are drawn with it.
    const float loop = gFlameAnimationFrame;
    const int cells[4][2] = {{4, 4}, {4, 7}, {7, 4}, {7, 7}};
    for (int level = 0; level <= 8; ++level) {
        for (int fire = 1; fire <= 7; ++fire) {
            for (const auto& cell : cells)
                map().CellEffectLevel(cell[0], cell[1]) = static_cast<uint8_t>(fire);
            BeginAll(level);
            map().InvalidateView();
            map().UpdateBlockVisibility();
            BoundingBox box;
            ASSERT_TRUE(map().BlockBox(1, 1, &box));
            map().BlockVisibility().At<uint8_t>(1, 1) = 2;
            const auto world = CornersOf([&] { map().DrawAnimatedGround(); });
            ASSERT_FALSE(world.empty()) << "fire " << fire << " level " << level;
            const float centre[3] = {box.centreX, box.centreY, box.centreZ};
            const float half[3] = {box.halfX, box.halfY, box.halfZ};
            for (const auto& w : world)
                for (size_t axis = 0; axis < 3; ++axis)
                    ASSERT_LE(std::fabs(w[axis] - centre[axis]), half[axis] + 0.01f)
                        << "fire " << fire << " level " << level << " axis " << axis;
        }
    }
    gFlameAnimationFrame = loop;
}

TEST_F(FlamesAndSmokeTest, SmokeRecordFades)
{
    const struct {
        int kind, age, lifetime;
        float fade;
    } cases[] = {{0, 0, 0, 0.0f},   {0, 200, 0, 0.5f},   {0, 400, 0, 1.0f},   {0, 9000, 0, 1.0f},
                 {1, 100, 0, 0.5f}, {1, 200, 0, 1.0f},   {2, 50, 100, 0.5f},  {2, 5, 0, 1.0f},
                 {2, 5, -3, 1.0f},  {2, 500, 100, 1.0f}, {2, -50, 100, 0.0f}, {3, 50, 100, 0.0f}};
    for (const auto& c : cases) {
        const float f = Battlefield::SmokeRecordFade(c.kind, c.age, c.lifetime);
        EXPECT_FLOAT_EQ(f, c.fade) << c.kind << " " << c.age << " " << c.lifetime;
        EXPECT_FALSE(std::isnan(f));
    }
}

TEST_F(FlamesAndSmokeTest, RecordsDriftWithoutSmokeGraphicsAndWaitForTheirStep)
{
    battle().conditionL = 3;
    battle().direction = 180.0f;
    battle().currentTurn = 2;
    MapMark& drifting = AddRecord(2, 4700, 400);
    MapMark& later = AddRecord(0, 4900, 400);
    MapMark& lifeless = AddRecord(2, 4700, 0);
    game().SetOption(kOptionSmokeGraphics, 0);
    BeginAll(2);
    map().DrawSmoke();
    EXPECT_TRUE(calls.empty());
    EXPECT_NEAR(drifting.driftX, 100.0f * 0.06f, 1e-3f) << "blown toward +x";
    EXPECT_NEAR(drifting.driftY, 0.0f, 1e-3f);

    game().SetOption(kOptionSmokeGraphics, 2);
    BeginAll(2);
    map().DrawSmoke();
    EXPECT_GE(drifting.columnHandle, 0);
    EXPECT_EQ(later.columnHandle, -1) << "laid after the step shown";
    EXPECT_GE(lifeless.columnHandle, 0);
    for (const Call& c : calls)
        for (const TexturedVertex& v : c.textured)
            ASSERT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
}

// A frame in which a structure by the eye sets the structure-near flag draws no rain; the next
// frame without one does.
TEST_F(FlamesAndSmokeTest, NoRainWhileAStructureStandsByTheEye)
{
    MapStructure& wall = Add(46, 5, 5);
    map().StampMapStructures();
    map().LoadGraphics();
    game().SetOption(kOptionWeatherGraphics, 3);
    const auto untexturedCalls = [&](int weather) {
        battle().weatherCode = weather;
        Look(110.0f, 110.0f, 45.0f, 0);
        Frame();
        int n = 0;
        for (const Call& c : calls)
            n += c.texture == nullptr;
        return n;
    };
    const int dry = untexturedCalls(0);
    const int wet = untexturedCalls(2);
    EXPECT_TRUE(map().StructureNear());
    EXPECT_EQ(wet, dry);
    wall.destroyed = 1;
    const int dryAfter = untexturedCalls(0);
    const int wetAfter = untexturedCalls(2);
    EXPECT_FALSE(map().StructureNear());
    EXPECT_GT(wetAfter, dryAfter);
}

// Pictures for a person to look at: a burning village with its smoke leaning downwind, from the
// ground and from level 6.
TEST_F(FlamesAndSmokeTest, PicturesOfABurningVillage)
{
    UseMap(16, 12, [](int x, int y) { return 10.0f + 0.2f * static_cast<float>(x + y); });
    map().LoadEffectTextures();
    const int kinds[] = {45, 47, 48, 49, 46, 50, 45, 49};
    for (int k = 0; k < 8; ++k)
        Add(kinds[k], 3 + k, 5);
    map().StampMapStructures();
    map().LoadGraphics();
    for (int k = 0; k < 8; ++k)
        map().CellEffectLevel(3 + k, 5) = static_cast<uint8_t>(k % 3 == 0 ? 6 : (k % 3 == 1 ? 3 : 5));
    for (int x = 6; x < 8; ++x)
        for (int y = 8; y < 10; ++y)
            map().CellEffectLevel(x, y) = 7;
    map().CellEffectLevel(12, 9) = 2;
    battle().conditionL = 2;
    battle().direction = 225.0f;
    game().SetOption(kOptionSmokeGraphics, 2);
    app().SetFrameDelta(40);
    const struct {
        const char* name;
        int level;
        float x, y, yaw;
    } shots[] = {{"scene-burning-village-level2.png", 2, 110, -60, 80},
                 {"scene-burning-village-level6.png", 6, 150, 100, 90}};
    for (const auto& shot : shots) {
        Look(shot.x, shot.y, shot.yaw, shot.level);
        // A few frames so that the puff chains have moved.
        for (int frame = 0; frame < 30; ++frame) {
            ClearFrame(app().MakePixel(255, 0, 255));
            Frame();
            if (frame < 29)
                renderer().EndFrame();
        }
        const platform::Surface565& f = app().Frame();
        EXPECT_TRUE(WritePng565(shot.name, f.pixels, f.width, f.height, f.pitch)) << shot.name;
        renderer().EndFrame();
    }
}

// A picture for a person to look at: a burning wreck close up from camera level 1, its column
// rising past the eye against the sky, and a smoke screen and drifting smoke beside it.
TEST_F(FlamesAndSmokeTest, PictureOfABurningWreckCloseUp)
{
    UseMap(20, 20, [](int x, int y) { return 10.0f + 0.1f * static_cast<float>(x + y); });
    map().LoadEffectTextures();
    map().LoadGraphics();
    battle().conditionL = 1;
    battle().direction = 200.0f;
    game().SetOption(kOptionSmokeGraphics, 2);
    app().SetFrameDelta(40);
    auto* wreck = new VehicleUnit();
    wreck->InitialiseFromType(1, 29, 3, 200.0f, 200.0f, 60.0f);
    wreck->smokeHeight = 6.0f;
    wreck->smoking = 1;
    battle().AddUnit(wreck);
    AddRecord(0, 0, 4800).x = 160.0f;
    MapMark& drifting = AddRecord(2, 0, 4800);
    drifting.x = 230.0f;
    drifting.y = 190.0f;
    Look(200.0f, 170.0f, 90.0f, 1);
    for (int frame = 0; frame < 30; ++frame) {
        ClearFrame(app().MakePixel(255, 0, 255));
        Frame();
        if (frame < 29)
            renderer().EndFrame();
    }
    const platform::Surface565& f = app().Frame();
    EXPECT_TRUE(WritePng565("scene-burning-wreck-level1.png", f.pixels, f.width, f.height, f.pitch));
    renderer().EndFrame();
}

TEST_F(FlamesAndSmokeTest, AColumnRisesByItsTypesShareOfItsHeight)
{
    // Still air, no jitter and the chains at their start: each puff's middle stands at its share
    // f of the column's height above its foot, 2 m up. A column of size 6 is sqrt(6) x 16.6 m
    // high; a smoke screen (type 0) rises half of that, kind-1 smoke (type 3) an eighth.
    const struct {
        int type;
        float share;
    } cases[] = {{0, 0.5f}, {1, 1.0f}, {2, 1.0f}, {3, 0.125f}};
    battle().conditionL = 0;
    game().SetOption(kOptionSmokeGraphics, 2);
    for (const auto& c : cases) {
        BeginAll(2);
        StillChains(map());
        int32_t chain = -1;
        const auto world = CornersOf([&] {
            chain = map().DrawSmokeColumn(-1, 200.0f, 200.0f, 6.0f, false, c.type, false, 1.0f, 1.0f);
        });
        ASSERT_GE(chain, 0);
        ASSERT_EQ(world.size() % 4, 0u);
        const float ground = static_cast<float>(map().GroundHeight(200.0f, 200.0f));
        const float H = std::sqrt(6.0f) * 16.6f * c.share;
        const float highest = HighestPuffMiddle(world, ground);
        const int length = c.type == 0 ? 6 : 12;
        EXPECT_NEAR(highest, static_cast<float>(length - 1) / 12.0f * H + 2.0f, 0.05f) << "type " << c.type;
    }
}

TEST_F(FlamesAndSmokeTest, ADriftingPuffStandsOverItsFootAtItsFadesShareOfTheHeight)
{
    // A drifting cloud (type 4) is one puff whose age fraction is its fade f, standing f x H above
    // its foot (H = sqrt(size) x 16.6, no lift for a lowered column) and sized (f^0.45 x 0.8 +
    // 0.2) x 2 size across its half; it takes no wind lean, for the record itself has drifted.
    game().SetOption(kOptionSmokeGraphics, 2);
    battle().direction = 0.0f;
    const struct {
        int strength;
        float fade;
    } cases[] = {{0, 0.5f}, {3, 0.5f}, {3, 1.0f}, {2, 0.8f}, {1, 0.25f}};
    for (const auto& c : cases) {
        battle().conditionL = c.strength;
        BeginAll(2);
        StillChains(map());
        // Unturned, so that the square's height is its width.
        std::fill(std::begin(map().decorationAngles), std::end(map().decorationAngles), 0.0f);
        const auto world = CornersOf([&] {
            EXPECT_GE(map().DrawSmokeColumn(-1, 200.0f, 200.0f, 6.0f, true, 4, false, c.fade, 1.0f), 0);
        });
        ASSERT_EQ(world.size(), 4u) << c.strength << " " << c.fade;
        float mx = 0.0f, my = 0.0f, mz = 0.0f, low = 1e9f, high = -1e9f;
        for (const auto& w : world) {
            mx += 0.25f * w[0];
            my += 0.25f * w[1];
            mz += 0.25f * w[2];
            low = std::min(low, w[2]);
            high = std::max(high, w[2]);
        }
        const float H = std::sqrt(6.0f) * 16.6f;
        const float s = (std::pow(c.fade, 0.45f) * 0.8f + 0.2f) * 2.0f * 6.0f;
        EXPECT_NEAR(mx, 200.0f, 0.02f) << c.strength << " " << c.fade;
        EXPECT_NEAR(my, 200.0f, 0.02f) << c.strength << " " << c.fade;
        EXPECT_NEAR(mz - static_cast<float>(map().GroundHeight(200.0f, 200.0f)), c.fade * H, 0.02f)
            << c.strength << " " << c.fade;
        EXPECT_NEAR(high - low, 2.0f * s, 0.02f) << c.strength << " " << c.fade;
    }
}

TEST_F(FlamesAndSmokeTest, PuffsDriftDownwindAndLeanAcrossTheView)
{
    // Seen from the ground, puff i of a still chain has the age fraction f = i / 12 and stands
    // f x H + 2 m above its foot; it is carried by the wind vector (cos, sin)(direction + 180) x
    // strength x 0.4 times z0 x f^2, and shifted sideways by l x f along the view's cross axis
    // (the quad's y after turning by the heading to the camera plus 90 degrees). l comes from the
    // angle d between that heading and the wind direction: -sin d beyond 90 degrees (puffs drawn
    // top first), else 1.5 sin d + 0.5 (bottom first), less 1 when sin d is 0.
    game().SetOption(kOptionSmokeGraphics, 2);
    battle().conditionL = 2;
    for (float direction : {0.0f, 45.0f, 90.0f, 180.0f, 270.0f, 337.5f}) {
        battle().direction = direction;
        BeginAll(2);
        StillChains(map());
        std::fill(std::begin(map().decorationAngles), std::end(map().decorationAngles), 0.0f);
        const auto world = CornersOf([&] {
            EXPECT_GE(map().DrawSmokeColumn(-1, 200.0f, 200.0f, 6.0f, false, 2, false, 1.0f, 1.0f), 0);
        });
        ASSERT_EQ(world.size(), 48u) << direction;
        const float h = HeadingDegrees(map().EyeX() - 200.0f, map().EyeY() - 200.0f);
        float d = std::fabs(h - direction);
        if (d > 180.0f)
            d = 360.0f - d;
        const float v = std::sin(d * 0.017453292f);
        const bool ascending = d <= 90.0f;
        const float l = !ascending ? -v : (v > 0.0f ? 1.5f * v + 0.5f : 1.5f * v - 0.5f);
        const float theta = (direction + 180.0f) * 0.017453292f;
        const float wx = std::cos(theta) * 2.0f * 0.4f, wy = std::sin(theta) * 2.0f * 0.4f;
        const float H = std::sqrt(6.0f) * 16.6f;
        const float ground = static_cast<float>(map().GroundHeight(200.0f, 200.0f));
        const float cross = (h + 90.0f) * 0.017453292f;
        for (int n = 0; n < 12; ++n) {
            const int i = ascending ? n : 11 - n;
            const float f = static_cast<float>(i) / 12.0f, z0 = f * H + 2.0f;
            float mx = 0.0f, my = 0.0f, mz = 0.0f;
            for (size_t k = 0; k < 4; ++k) {
                const auto& w = world[static_cast<size_t>(n) * 4 + k];
                mx += 0.25f * w[0];
                my += 0.25f * w[1];
                mz += 0.25f * w[2];
            }
            const float ex = 200.0f + wx * z0 * f * f - l * f * std::sin(cross);
            const float ey = 200.0f + wy * z0 * f * f + l * f * std::cos(cross);
            EXPECT_NEAR(mx, ex, 0.02f) << "wind from " << direction << " puff " << i;
            EXPECT_NEAR(my, ey, 0.02f) << "wind from " << direction << " puff " << i;
            EXPECT_NEAR(mz - ground, z0, 0.02f) << "wind from " << direction << " puff " << i;
        }
    }
}

TEST_F(FlamesAndSmokeTest, ASmokingVehicleSmokesAtItsOwnSmokeHeight)
{
    // Two vehicles of one type whose smoke heights differ: each column is sized by the vehicle's
    // own height, not by its type, and rises sqrt(height) x 16.6 m (type 2, twelve puffs).
    battle().conditionL = 0;
    game().SetOption(kOptionSmokeGraphics, 2);
    const float heights[] = {3.0f, 7.5f};
    std::vector<VehicleUnit*> vehicles;
    for (int k = 0; k < 2; ++k) {
        auto* v = new VehicleUnit();
        v->InitialiseFromType(1, 29, 3, 200.0f, 200.0f, 90.0f);
        v->smokeHeight = heights[k];
        battle().AddUnit(v);
        vehicles.push_back(v);
    }
    for (int k = 0; k < 2; ++k) {
        const VehicleUnit& v = *vehicles[static_cast<size_t>(k)];
        vehicles[0]->smoking = k == 0;
        vehicles[1]->smoking = k == 1;
        BeginAll(2);
        StillChains(map());
        const auto world = CornersOf([&] { map().DrawSmoke(); });
        ASSERT_EQ(world.size(), 48u) << "twelve puffs, " << k;
        const float highest = HighestPuffMiddle(world, static_cast<float>(map().GroundHeight(v.x, v.y)));
        EXPECT_NEAR(highest, 11.0f / 12.0f * std::sqrt(heights[k]) * 16.6f + 2.0f, 0.25f) << k;
    }
}

} // namespace

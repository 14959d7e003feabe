#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "ModelTablesFixture.h"

using namespace modeltest;

namespace {

struct GunCase {
    const char* name;
    int vertices, runs, fans, singles, elevating, fireAfter, fullRuns, fullGroups;
    float pivot[3], muzzleY;
};

class GunModelTables : public testing::TestWithParam<GunCase> {};

TEST_P(GunModelTables, RunsAsTheTableGives)
{
    const GunCase& c = GetParam();
    const MeshModel& m = Gun(c.name);
    EXPECT_EQ(m.vertexCount, c.vertices);
    EXPECT_EQ(m.runCount, c.runs);
    std::vector<int> strips;
    int fans = 0, singles = 0, full = 0, vertices = 0;
    const std::set<int> allowedSlots{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 16};
    for (int i = 0; i < m.runCount; ++i) {
        const MeshRun& r = m.runs[i];
        EXPECT_EQ(r.first, vertices);
        vertices += Vertices(r);
        if (r.kind == RunKind::Strip)
            strips.push_back(r.triangles);
        fans += r.kind == RunKind::Fan;
        singles += r.kind == RunKind::Triangle;
        full += r.fullDetailOnly;
        EXPECT_EQ(r.phase == Phase::Elevating, i >= c.runs - c.elevating) << i;
        EXPECT_TRUE(allowedSlots.count(r.slot)) << r.slot;
    }
    EXPECT_EQ(vertices, c.vertices);
    EXPECT_EQ(strips, (std::vector<int>{8, 8, 2, 2, 4, 4}));
    EXPECT_EQ(fans, c.fans);
    EXPECT_EQ(singles, c.singles);
    EXPECT_EQ(full, c.fullRuns);
    EXPECT_EQ(m.fireAfter, c.fireAfter);
    int fullGroups = 0;
    for (const GroupCounts& g : Groups(m))
        fullGroups += g.Runs(1) > 0;
    EXPECT_EQ(fullGroups, c.fullGroups);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(m.pivot[k], c.pivot[k]);
    EXPECT_FLOAT_EQ(m.muzzle[1], c.muzzleY);
}

TEST_P(GunModelTables, BarrelTipAtTheMuzzleOnThePivotsAxis)
{
    const GunCase& c = GetParam();
    const MeshModel& m = Gun(c.name);
    float front = -1e9f;
    const float* tip = nullptr;
    for (int i = 0; i < m.runCount; ++i) {
        const MeshRun& r = m.runs[i];
        if (r.phase != Phase::Elevating)
            continue;
        for (int v = r.first; v < r.first + Vertices(r); ++v)
            if (Position(m, v)[1] > front) {
                front = Position(m, v)[1];
                tip = Position(m, v);
            }
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_FLOAT_EQ(front, c.muzzleY);
    EXPECT_NEAR(tip[0], c.pivot[0], 0.004);
    EXPECT_NEAR(tip[2], c.pivot[2], 0.004);
}

INSTANTIATE_TEST_SUITE_P(
    BothGuns, GunModelTables,
    testing::Values(
        GunCase{"GunModel1", 449, 96, 74, 16, 37, 11, 48, 12, {0.000499f, -0.022256f, 0.027293f}, 0.080386f},
        GunCase{"GunModel2", 373, 79, 55, 18, 21, 7, 0, 0, {-0.0000266f, -0.019319f, 0.025151f}, 0.038261f}),
    [](const testing::TestParamInfo<GunCase>& info) { return std::string(info.param.name); });

TEST(GunPlaceholders, GenericGunAndSizedModelRuns)
{
    EXPECT_EQ(Sequence(Gun("GenericGun")), "s6 f2 f2 s6 t t s6 s14 f6 f6 s10 f4 f4");
    EXPECT_EQ(Sequence(Gun("SizedWeapon")), "s6 s6 s6 f3 s10");
}

TEST(GunPlaceholders, SizedModelsMouthIsWhereItsFlashGoes)
{
    // The sized model's fire effect stands at (0, 61, 90) of its frame: the tube's mouth, the
    // fan after its three strips, lies round that point, and the tube runs down from it to the
    // ground.
    const MeshModel& m = Gun("SizedWeapon");
    const MeshRun& mouth = m.runs[3];
    ASSERT_EQ(mouth.kind, RunKind::Fan);
    // Within the tube's own width of the point.
    for (int v = mouth.first; v < mouth.first + Vertices(mouth); ++v) {
        const float* p = Position(m, v);
        EXPECT_LE(std::hypot(p[0], p[1] - 61.0f, p[2] - 90.0f), 4.0f) << v;
    }
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 3; ++i)
        for (int v = m.runs[i].first; v < m.runs[i].first + Vertices(m.runs[i]); ++v) {
            lowest = std::min(lowest, Position(m, v)[2]);
            highest = std::max(highest, Position(m, v)[2]);
        }
    EXPECT_NEAR(lowest, 0.0f, 0.5f);
    EXPECT_NEAR(highest, 90.0f, 0.5f);
}

TEST(SphereMesh, FansInOrderOnAClosedGlobe)
{
    const MeshModel& m = geometry::gSphere;
    const int sizes[] = {2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 5, 4, 4, 4, 2, 4, 6, 4, 4, 4,
                         4, 4, 4, 4, 2, 5, 4, 4, 5, 2, 5, 4, 4, 4, 6, 2, 5, 2, 4, 6, 4, 2,
                         4, 6, 2, 2, 4, 4, 6, 4, 4, 2, 4, 4, 4, 6, 6, 4, 4, 6, 4, 2, 4};
    ASSERT_EQ(m.runCount, 67);
    EXPECT_EQ(m.vertexCount, 374);
    for (int i = 0; i < 65; ++i) {
        EXPECT_EQ(m.runs[i].kind, RunKind::Fan);
        EXPECT_EQ(m.runs[i].triangles, sizes[i]) << i;
    }
    EXPECT_EQ(m.runs[65].kind, RunKind::Triangle);
    EXPECT_EQ(m.runs[66].kind, RunKind::Triangle);
    for (int v = 0; v < m.vertexCount; ++v) {
        const float* p = Position(m, v);
        const double r = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
        EXPECT_GE(r, 0.01731);
        EXPECT_LE(r, 0.01734);
    }
    // Every edge of the triangles the fans and single triangles make is shared by exactly two.
    using Point = std::tuple<float, float, float>;
    std::map<std::pair<Point, Point>, int> edges;
    auto at = [&](int v) { return Point{Position(m, v)[0], Position(m, v)[1], Position(m, v)[2]}; };
    auto triangle = [&](int a, int b, int c) {
        const int corners[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            Point p = at(corners[k]), q = at(corners[(k + 1) % 3]);
            ASSERT_NE(p, q) << "a degenerate triangle";
            ++edges[{std::min(p, q), std::max(p, q)}];
        }
    };
    int triangles = 0;
    for (int i = 0; i < m.runCount; ++i) {
        const MeshRun& r = m.runs[i];
        for (int t = 0; t < r.triangles; ++t, ++triangles)
            if (r.kind == RunKind::Fan)
                triangle(r.first, r.first + t + 1, r.first + t + 2);
            else
                triangle(r.first, r.first + 1, r.first + 2);
    }
    EXPECT_EQ(triangles, 240);
    for (const auto& [edge, count] : edges)
        EXPECT_EQ(count, 2);
    EXPECT_EQ(edges.size(), 360u);
}

} // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/Renderer.h"

namespace {

// Camera-space corners (x, y, depth) with unit projection scales, near 1 and far 100.
struct Corner {
    float x, y, d;
};

class RendererClipTest : public ::testing::Test {
  protected:
    Renderer r;
    void SetUp() override
    {
        r.xProjection = r.yProjection = 1.0f;
        r.depthScale = 100.0f / 99.0f;
        r.depthOffset = -100.0f / 99.0f;
    }
    // The working polygon in clip form, as the scale step leaves it.
    void Fill(const std::vector<Corner>& corners, bool textured = false)
    {
        r.polygonCount = static_cast<uint32_t>(corners.size());
        for (size_t i = 0; i < corners.size(); ++i) {
            float* v = r.polygon[i];
            v[0] = corners[i].x * r.xProjection;
            v[1] = corners[i].y * r.yProjection;
            v[2] = corners[i].d * r.depthScale + r.depthOffset;
            v[3] = corners[i].d;
            v[4] = static_cast<float>(i);
            v[5] = static_cast<float>(i) * 2.0f;
        }
        r.texturedPolygon = textured;
    }
    // Every vertex left by the clipper lies in the view volume.
    void ExpectInside()
    {
        ASSERT_LE(r.polygonCount, uint32_t(Renderer::kPolygonVertices));
        ASSERT_GE(r.polygonCount, 3u);
        for (uint32_t i = 0; i < r.polygonCount; ++i) {
            const float* v = r.polygon[i];
            EXPECT_LE(std::fabs(v[0]), v[3]) << i;
            EXPECT_LE(std::fabs(v[1]), v[3]) << i;
            EXPECT_GE(v[2], 0.0f) << i;
            if (!r.depthWriteDisabled) {
                EXPECT_LE(v[2], v[3]) << i;
            }
        }
    }
};

} // namespace

TEST_F(RendererClipTest, WhollyInsideComesBackUnchanged)
{
    Fill({{0, 0, 10}, {2, 0, 10}, {0, 2, 20}});
    float before[3][6];
    std::memcpy(before, r.polygon, sizeof before);
    ASSERT_TRUE(r.ClipPolygonNear());
    ASSERT_EQ(r.polygonCount, 3u);
    EXPECT_EQ(std::memcmp(before, r.polygon, sizeof before), 0);
}

TEST_F(RendererClipTest, WhollyOutsideOnePlaneGivesNothing)
{
    const std::vector<std::vector<Corner>> cases = {
        {{0, 0, 0.5f}, {1, 0, 0.2f}, {0, 1, -3}},   // behind the near plane
        {{-10, 0, 10}, {-20, 0, 10}, {-15, 5, 10}}, // left, one corner on the plane
        {{30, 0, 10}, {40, 1, 10}, {35, 5, 10}},    // right
        {{0, -30, 10}, {1, -40, 10}, {2, -35, 10}}, // below
        {{0, 30, 10}, {1, 40, 10}, {2, 35, 10}},    // above
        {{0, 0, 150}, {1, 0, 150}, {0, 1, 200}},    // beyond the far plane
        {{-5, 0, 5}, {-20, 0, 20}, {-9, 1, 9}},     // left, every corner exactly on it
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Fill(cases[i]);
        EXPECT_FALSE(r.ClipPolygonNear()) << i;
    }
}

TEST_F(RendererClipTest, ACornerBehindTheNearPlaneMakesAQuadrilateral)
{
    // A and C in front, B behind: the cuts lie on A-B and B-C.
    const std::vector<Corner> tri = {{-2, 0, 10}, {0, 1, -5}, {2, 0, 10}};
    Fill(tri, true);
    float in[3][6];
    std::memcpy(in, r.polygon, sizeof in);
    ASSERT_TRUE(r.ClipPolygonNear());
    ASSERT_EQ(r.polygonCount, 4u);
    int cuts = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        const float* v = r.polygon[i];
        if (v[2] != 0.0f)
            continue;
        ++cuts;
        // On one of the two cut edges: the same fraction of the way along for every field,
        // texture coordinates included.
        bool onAnEdge = false;
        for (const auto& edge : {std::pair{0, 1}, std::pair{1, 2}}) {
            const float* a = in[edge.first];
            const float* b = in[edge.second];
            const float t = (v[3] - a[3]) / (b[3] - a[3]);
            bool on = t >= 0.0f && t <= 1.0f;
            for (int f : {0, 1, 4, 5})
                on = on && std::fabs(a[f] + t * (b[f] - a[f]) - v[f]) < 1e-4f;
            onAnEdge = onAnEdge || on;
        }
        EXPECT_TRUE(onAnEdge) << i;
        EXPECT_NEAR(v[3], 1.0f, 1e-5f) << "z' = 0 lies at the near distance";
    }
    EXPECT_EQ(cuts, 2);
}

TEST_F(RendererClipTest, OnTheNearPlaneIsOutsideAndOnTheFarPlaneInside)
{
    // The corner at depth 1 has z' = 0 exactly: it counts as outside, so the triangle is cut.
    Fill({{0, 0, 1}, {2, 0, 10}, {0, 2, 10}});
    ASSERT_EQ(r.polygon[0][2], 0.0f);
    ASSERT_TRUE(r.ClipPolygonNear());
    EXPECT_EQ(r.polygonCount, 4u);
    // A corner with z' = w exactly passes the far stage untouched.
    Fill({{0, 0, 10}, {2, 0, 10}, {0, 2, 10}});
    r.polygon[2][2] = r.polygon[2][3];
    float before[3][6];
    std::memcpy(before, r.polygon, sizeof before);
    ASSERT_TRUE(r.ClipPolygonNear());
    ASSERT_EQ(r.polygonCount, 3u);
    EXPECT_EQ(std::memcmp(before, r.polygon, sizeof before), 0);
}

TEST_F(RendererClipTest, BeyondTheFarPlaneComesBackWhileDepthWritesAreOff)
{
    const std::vector<Corner> far = {{0, 0, 150}, {10, 0, 150}, {0, 10, 200}, {-10, 0, 180}};
    Fill(far);
    EXPECT_FALSE(r.ClipPolygonNear());
    r.depthWriteDisabled = true;
    Fill(far);
    ASSERT_TRUE(r.ClipPolygonNear());
    EXPECT_EQ(r.polygonCount, 4u);
    ExpectInside();
    for (uint32_t i = 0; i < r.polygonCount; ++i)
        EXPECT_GT(r.polygon[i][2], r.polygon[i][3]) << "still beyond the far plane";
}

TEST_F(RendererClipTest, AQuadrilateralAcrossAllSixPlanesKeepsTenCorners)
{
    // Lies in a plane that cuts all six faces of the view volume, and pokes out of each.
    Fill({{69, 101, 154.2f}, {34, 58, 84}, {-83, -86, -150.9f}, {47, 31, 71.4f}}, true);
    ASSERT_TRUE(r.ClipPolygonNear());
    EXPECT_EQ(r.polygonCount, 10u);
    ExpectInside();
}

TEST_F(RendererClipTest, ManyRandomPolygonsStayInsideTheBuffers)
{
    // Parallelograms and triangles scattered through and around the view volume, both far modes.
    uint32_t seed = 77;
    auto next = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) * (1.0f / 16777216.0f);
    };
    int clipped = 0;
    for (int i = 0; i < 20000; ++i) {
        r.depthWriteDisabled = (i & 1) != 0;
        std::vector<Corner> c(3);
        for (Corner& k : c)
            k = {next(-300, 300), next(-300, 300), next(-60, 260)};
        if (i % 3 != 0)
            c.push_back({c[0].x + c[2].x - c[1].x, c[0].y + c[2].y - c[1].y, c[0].d + c[2].d - c[1].d});
        Fill(c, (i & 2) != 0);
        if (r.ClipPolygonNear()) {
            ++clipped;
            ExpectInside();
        }
        if (HasFailure())
            FAIL() << "polygon " << i;
    }
    EXPECT_GT(clipped, 1000);
}

// One corner past each plane in turn: the triangle becomes a quadrilateral whose two new corners lie
// exactly on that plane, the plane's own coordinate set from the corner's w.
TEST_F(RendererClipTest, ACornerPastEachPlaneIsCutExactlyOntoIt)
{
    struct Case {
        const char* plane;
        Corner outside;
        int field;  // the clip-form coordinate that lies on the plane
        float sign; // its value there, times w
        bool onFar; // compare with w through z' rather than x' or y'
    };
    const Case cases[] = {
        {"left", {-30, 0, 12}, 0, -1.0f, false},   {"right", {30, 0, 12}, 0, 1.0f, false},
        {"bottom", {0, -30, 12}, 1, -1.0f, false}, {"top", {0, 30, 12}, 1, 1.0f, false},
        {"far", {0, 0, 300}, 2, 1.0f, true},
    };
    for (const Case& c : cases) {
        Fill({{-1, -1, 10}, c.outside, {1, 1, 10}}, true);
        ASSERT_TRUE(r.ClipPolygonNear()) << c.plane;
        ASSERT_EQ(r.polygonCount, 4u) << c.plane;
        int onPlane = 0;
        for (uint32_t i = 0; i < 4; ++i) {
            const float* v = r.polygon[i];
            if (v[c.field] == c.sign * v[3])
                ++onPlane;
        }
        EXPECT_EQ(onPlane, 2) << c.plane;
        ExpectInside();
    }
}

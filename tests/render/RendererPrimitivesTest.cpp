#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "support/PrimitivesFixture.h"

namespace {

using platform::PrimitiveKind;

// Camera-space corners, clockwise as the eye sees them: the side that faces it.
struct Corner {
    float x, y, z;
};

class RendererPrimitivesTest : public PrimitivesFixture {
  protected:
    void Quad(const Corner (&c)[4], bool textured = false)
    {
        if (textured)
            renderer().DrawTexturedQuad(c[0].x, c[0].y, c[0].z, 0, 0, c[1].x, c[1].y, c[1].z, 0, 1, c[2].x,
                                        c[2].y, c[2].z, 1, 1, c[3].x, c[3].y, c[3].z, 1, 0);
        else
            renderer().DrawQuad(c[0].x, c[0].y, c[0].z, c[1].x, c[1].y, c[1].z, c[2].x, c[2].y, c[2].z,
                                c[3].x, c[3].y, c[3].z);
    }
    void Triangle(const Corner (&c)[3])
    {
        renderer().DrawTriangle(c[0].x, c[0].y, c[0].z, c[1].x, c[1].y, c[1].z, c[2].x, c[2].y, c[2].z);
    }
    std::vector<Renderer::DeferredRecord> Records() const
    {
        std::vector<Renderer::DeferredRecord> out;
        Renderer::DeferredRecord r;
        while (gRenderer->DeferredRecordAt(static_cast<int>(out.size()), r))
            out.push_back(r);
        return out;
    }
    static ColorVertex ColouredAt(const Renderer::DeferredRecord& r, int i)
    {
        ColorVertex v;
        std::memcpy(&v, r.vertices + i * sizeof v, sizeof v);
        return v;
    }
    static TexturedVertex TexturedAt(const Renderer::DeferredRecord& r, int i)
    {
        TexturedVertex v;
        std::memcpy(&v, r.vertices + i * sizeof v, sizeof v);
        return v;
    }
};

constexpr Corner kFacingQuad[4] = {{-1, -1, -5}, {-1, 1, -5}, {1, 1, -5}, {1, -1, -5}};

} // namespace

TEST_F(RendererPrimitivesTest, EveryEntryPointDrawsOneTriangleListOrFan)
{
    const float tri[9] = {-1, -1, -5, -1, 1, -5, 1, 1, -5};
    const float quad[12] = {-1, -1, -5, -1, 1, -5, 1, 1, -5, 1, -1, -5};
    const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    renderer().SetTexture(checker.get());
    struct Case {
        const char* what;
        std::function<void()> draw;
        int count;
        bool textured;
    } cases[] = {
        {"DrawTriangle", [&] { renderer().DrawTriangle(-1, -1, -5, -1, 1, -5, 1, 1, -5); }, 3, false},
        {"DrawTriangleRecord", [&] { renderer().DrawTriangleRecord(tri); }, 3, false},
        {"DrawTexturedTriangle",
         [&] { renderer().DrawTexturedTriangle(-1, -1, -5, 0, 0, -1, 1, -5, 0, 1, 1, 1, -5, 1, 1); }, 3,
         true},
        {"DrawTriangleArrays", [&] { renderer().DrawTriangleArrays(tri, uv); }, 3, true},
        {"DrawQuad", [&] { renderer().DrawQuad(-1, -1, -5, -1, 1, -5, 1, 1, -5, 1, -1, -5); }, 4, false},
        {"DrawTexturedQuad", [&] { Quad(kFacingQuad, true); }, 4, true},
        {"DrawQuadArrays", [&] { renderer().DrawQuadArrays(quad, uv); }, 4, true},
        {"DrawMeshTriangle", [&] { renderer().DrawMeshTriangle(tri, tri + 3, tri + 6); }, 3, false},
    };
    for (const Case& c : cases) {
        Forget();
        c.draw();
        const std::vector<RecordedCall> got = MainCalls();
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].Count(), c.count) << c.what;
        EXPECT_EQ(got[0].kind, c.count == 3 ? PrimitiveKind::TriangleList : PrimitiveKind::TriangleFan)
            << c.what;
        EXPECT_EQ(got[0].textured.empty(), !c.textured) << c.what;
        EXPECT_FALSE(renderer().texturedPolygon) << c.what << " clears the flag";
        // The first corner (-1, -1, -5) on screen.
        const float x = c.textured ? got[0].textured[0].x : got[0].colored[0].x;
        const float y = c.textured ? got[0].textured[0].y : got[0].colored[0].y;
        EXPECT_NEAR(x, ScreenX(-1, -5), 1e-3f) << c.what;
        EXPECT_NEAR(y, ScreenY(-1, -5), 1e-3f) << c.what;
    }
}

TEST_F(RendererPrimitivesTest, Culling)
{
    renderer().SetColor(1, 1, 1);
    struct Case {
        const char* what;
        std::vector<Corner> corners;
    } cases[] = {
        {"edge-on: its plane runs through the eye", {{-1, 0, -5}, {1, 0, -5}, {0, 0, -10}}},
        {"first three on one line, fourth above", {{0, 0, -5}, {1, 0, -5}, {2, 0, -5}, {1, 1, -5}}},
        {"first three on one line, fourth below", {{0, 0, -5}, {1, 0, -5}, {2, 0, -5}, {1, -1, -5}}},
    };
    for (const Case& c : cases) {
        for (int way = 0; way < 3; ++way) {
            renderer().backFaceCulling = way < 2;
            renderer().cullingSense = way == 0;
            Forget();
            const std::vector<Corner>& k = c.corners;
            if (k.size() == 3)
                Triangle({k[0], k[1], k[2]});
            else
                Quad({k[0], k[1], k[2], k[3]});
            EXPECT_EQ(MainCalls().size(), way == 2 ? 1u : 0u) << c.what << " way " << way;
        }
    }
    // A facing quad and the same quad wound the other way: each sense draws exactly one.
    const Corner back[4] = {kFacingQuad[3], kFacingQuad[2], kFacingQuad[1], kFacingQuad[0]};
    for (bool sense : {true, false}) {
        renderer().backFaceCulling = true;
        renderer().cullingSense = sense;
        Forget();
        Quad(kFacingQuad);
        EXPECT_EQ(MainCalls().size(), sense ? 1u : 0u);
        Forget();
        Quad(back);
        EXPECT_EQ(MainCalls().size(), sense ? 0u : 1u);
    }
    renderer().cullingSense = true;
}

TEST_F(RendererPrimitivesTest, ClippingAgainstTheNearAndFarPlanes)
{
    renderer().SetColor(1, 1, 1);
    // One corner behind the near plane: a quad becomes a fan of 5, a triangle a fan of 4.
    Forget();
    Quad({{-0.5f, -0.5f, -5}, {-0.5f, 0.5f, -5}, {0.5f, 0.5f, -5}, {0.5f, -0.5f, 2}});
    std::vector<RecordedCall> got = MainCalls();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, PrimitiveKind::TriangleFan);
    EXPECT_EQ(got[0].Count(), 5);
    Forget();
    Triangle({{-0.5f, -0.5f, -5}, {-0.5f, 0.5f, -5}, {0.5f, 0.5f, 2}});
    got = MainCalls();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, PrimitiveKind::TriangleFan);
    EXPECT_EQ(got[0].Count(), 4);

    // Beyond the far plane: rejected while depth writes are on, drawn flat while they are off.
    const Corner far[4] = {{-1, -1, -2000}, {-1, 1, -2000}, {1, 1, -2000}, {1, -1, -2000}};
    Forget();
    Quad(far);
    EXPECT_TRUE(MainCalls().empty());
    renderer().SetDepthWriteDisabled(true);
    Forget();
    Quad(far);
    got = MainCalls();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].Count(), 4);
    for (const ColorVertex& v : got[0].colored)
        EXPECT_EQ(v.z, 0.99999f);
    renderer().SetDepthWriteDisabled(false);
}

TEST_F(RendererPrimitivesTest, ATriangleCutByTheLeftEdgeOfTheView)
{
    renderer().SetColor(1, 1, 1);
    // 5 m ahead under a 90-degree view, x = -5 is the left edge; every triangle faces the eye.
    struct Case {
        const char* what;
        float x[3];
        size_t calls;
        PrimitiveKind kind;
        int count;
    } cases[] = {
        {"one corner left, two inside: a quadrilateral", {-8, -1, 1}, 1, PrimitiveKind::TriangleFan, 4},
        {"two corners left, one inside: still a triangle", {-8, -8, 1}, 1, PrimitiveKind::TriangleList, 3},
        {"all three left of the view: dropped", {-8, -8, -6}, 0, PrimitiveKind::TriangleList, 0},
    };
    for (const Case& c : cases) {
        const float p[9] = {c.x[0], -1, -5, c.x[1], 1, -5, c.x[2], 1, -5};
        Forget();
        renderer().DrawMeshTriangle(p, p + 3, p + 6);
        const std::vector<RecordedCall> got = MainCalls();
        ASSERT_EQ(got.size(), c.calls) << c.what;
        if (c.calls == 0)
            continue;
        EXPECT_EQ(got[0].kind, c.kind) << c.what;
        EXPECT_EQ(got[0].Count(), c.count) << c.what;
        for (const ColorVertex& v : got[0].colored)
            EXPECT_GE(v.x, -0.01f) << c.what << ": nothing lies left of the screen";
    }
}

TEST_F(RendererPrimitivesTest, OnlyATriangleWhollyBehindTheEyeIsDroppedBeforeCulling)
{
    renderer().SetColor(1, 1, 1);
    struct Case {
        const char* what;
        float z[3];
        bool nearTest, culling;
        size_t drawn;
    } cases[] = {
        {"all three corners behind the eye", {5, 5, 5}, true, false, 0},
        {"one corner exactly on the eye's plane, two in front: clipped, not dropped",
         {0, -5, -5},
         true,
         false,
         1},
        {"all three behind with the near test off: goes on", {5, 5, 5}, false, false, 1},
        {"all three behind with the near test off and culling on: culling decides",
         {5, 5, 5},
         false,
         true,
         0},
    };
    for (const Case& c : cases) {
        // Wound so that, seen from behind the eye, culling sense 1 takes it as facing away.
        const float p[9] = {-1, -1, c.z[0], -1, 1, c.z[1], 1, 1, c.z[2]};
        renderer().nearTest = c.nearTest;
        renderer().backFaceCulling = c.culling;
        Forget();
        renderer().DrawMeshTriangle(p, p + 3, p + 6);
        EXPECT_EQ(MainCalls().size(), c.drawn) << c.what;
    }
    renderer().nearTest = true;
    renderer().backFaceCulling = true;
}

TEST_F(RendererPrimitivesTest, BehindTheEyeDrawsNothingAndUsesNoPickId)
{
    const Corner behind[4] = {{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5}};
    Forget();
    Quad(behind);
    EXPECT_TRUE(calls.empty());
    renderer().BeginPick(400, 300, 800, 600, 90, 1, 1000);
    Quad(behind, true);
    EXPECT_EQ(renderer().nextPrimitiveId, 1u);
    EXPECT_TRUE(calls.empty());
    renderer().ResolvePick();
    renderer().EndPick();

    // With the near-test flag clear the caller vouches for the corners: no rejection, no clipping,
    // the quad goes to the screen as it projects.
    renderer().SetColor(1, 1, 1);
    renderer().nearTest = false;
    renderer().backFaceCulling = false;
    Forget();
    Quad(behind);
    const std::vector<RecordedCall> got = MainCalls();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].Count(), 4);
    EXPECT_NEAR(got[0].colored[0].x, ScreenX(-1, 5), 1e-3f);
    EXPECT_NEAR(got[0].colored[0].rhw, -0.2f, 1e-6f);
    renderer().nearTest = true;
    renderer().backFaceCulling = true;
}

TEST_F(RendererPrimitivesTest, TranslucentPrimitivesWaitInThePool)
{
    // A textured quad of alpha 128: nothing now, one fan record with the texture and the alpha byte.
    renderer().SetTexture(checker.get());
    renderer().SetAlpha(128.5f / 255.0f);
    Forget();
    Quad(kFacingQuad, true);
    EXPECT_TRUE(calls.empty());
    std::vector<Renderer::DeferredRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, uint32_t(kPrimitiveTriangleFan));
    EXPECT_EQ(records[0].texture, checker.get());
    ASSERT_EQ(records[0].count, 4u);
    for (int i = 0; i < 4; ++i) {
        const TexturedVertex v = TexturedAt(records[0], i);
        EXPECT_NEAR(v.x, ScreenX(kFacingQuad[i].x, -5), 1e-3f);
        EXPECT_NEAR(v.y, ScreenY(kFacingQuad[i].y, -5), 1e-3f);
    }
    EXPECT_EQ(renderer().alphaPosition - renderer().alphaStream.get(), 1);
    EXPECT_EQ(renderer().alphaStream[0], 128);
    // A record steps 16 bytes plus its four 24-byte vertices.
    EXPECT_EQ(renderer().DeferredBytes(), 112u);

    // A coloured triangle: three coloured vertices and no texture, the alpha in their colour.
    renderer().SetColor(1, 0, 0);
    Triangle({kFacingQuad[0], kFacingQuad[1], kFacingQuad[2]});
    records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].texture, nullptr);
    ASSERT_EQ(records[1].count, 3u);
    EXPECT_EQ(ColouredAt(records[1], 2).color, 0x80FF0000u);
    EXPECT_EQ(renderer().alphaPosition - renderer().alphaStream.get(), 1) << "no alpha byte for colour";
    EXPECT_EQ(renderer().DeferredBytes(), 112u + 76u) << "16 bytes and three 20-byte vertices";

    // A textured quad with no texture current: a coloured record of its own corners.
    Quad(kFacingQuad, true);
    records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].texture, nullptr);
    ASSERT_EQ(records[2].count, 4u);
    for (int i = 0; i < 4; ++i) {
        const ColorVertex v = ColouredAt(records[2], i);
        EXPECT_NEAR(v.x, ScreenX(kFacingQuad[i].x, -5), 1e-3f);
        EXPECT_NEAR(v.y, ScreenY(kFacingQuad[i].y, -5), 1e-3f);
        EXPECT_EQ(v.color, 0x80FF0000u);
    }
    EXPECT_TRUE(calls.empty());
    const size_t used = renderer().DeferredBytes();

    // Drawn at once: opaque, on a device that sorts, or with depth writes off.
    for (int way = 0; way < 3; ++way) {
        renderer().SetTexture(checker.get());
        renderer().SetAlpha(way == 0 ? 1.0f : 128.5f / 255.0f);
        renderer().sortIndependent = way == 1;
        renderer().SetDepthWriteDisabled(way == 2);
        Forget();
        Quad(kFacingQuad, true);
        const std::vector<RecordedCall> got = MainCalls();
        ASSERT_EQ(got.size(), 1u) << way;
        EXPECT_EQ(got[0].textured.size(), 4u) << way;
        EXPECT_EQ(renderer().DeferredBytes(), used) << way;
    }
    renderer().sortIndependent = false;
    renderer().SetDepthWriteDisabled(false);
    // With no texture current, an opaque textured quad is drawn in the current colour.
    renderer().SetColor(0, 1, 0);
    renderer().SetAlpha(1.0f);
    Forget();
    Quad(kFacingQuad, true);
    std::vector<RecordedCall> got = MainCalls();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].colored.size(), 4u);
    EXPECT_EQ(got[0].colored[0].color, 0xFF00FF00u);
    renderer().EndFrame();
}

TEST_F(RendererPrimitivesTest, APoolOfTranslucentQuadsHoldsAsManyAsItsLimitAllows)
{
    // Records of 112 bytes begun only below 1,572,284 bytes: 14,039 of them; the next is dropped.
    renderer().SetTexture(checker.get());
    renderer().SetAlpha(128.5f / 255.0f);
    // A speck of a quad: the end of the frame draws every record.
    const Corner speck[4] = {
        {-0.01f, -0.01f, -5}, {-0.01f, 0.01f, -5}, {0.01f, 0.01f, -5}, {0.01f, -0.01f, -5}};
    Forget();
    for (int i = 0; i < 14039; ++i)
        Quad(speck, true);
    Renderer::DeferredRecord last;
    ASSERT_TRUE(renderer().DeferredRecordAt(14038, last));
    EXPECT_EQ(last.count, 4u);
    EXPECT_FALSE(renderer().DeferredRecordAt(14039, last));
    EXPECT_EQ(renderer().DeferredBytes(), 14039u * 112u);
    Quad(speck, true);
    EXPECT_EQ(renderer().DeferredBytes(), 14039u * 112u) << "a full pool drops the quad";
    EXPECT_TRUE(calls.empty()) << "and draws nothing now";
    renderer().SetAlpha(1.0f);
    renderer().EndFrame();
}

TEST_F(RendererPrimitivesTest, TextureCoordinatesGoOutWithVNegated)
{
    renderer().SetTexture(checker.get());
    Forget();
    renderer().DrawTexturedQuad(-1, -1, -5, 0.1f, 0.25f, -1, 1, -5, 0.2f, 0.5f, 1, 1, -5, 0.3f, -0.75f, 1, -1,
                                -5, 0.4f, 0);
    const std::vector<RecordedCall> got = MainCalls();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].textured.size(), 4u);
    const float u[4] = {0.1f, 0.2f, 0.3f, 0.4f}, v[4] = {-0.25f, -0.5f, 0.75f, -0.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[0].textured[i].u, u[i]);
        EXPECT_EQ(got[0].textured[i].v, v[i]);
    }
}

TEST_F(RendererPrimitivesTest, ScreenBoundsTakeTheClippedPolygon)
{
    renderer().SetColor(1, 1, 1);
    // From the middle of the screen to well past its right edge, at depth 10.
    renderer().ResetScreenBounds();
    Quad({{0, -1, -10}, {0, 1, -10}, {20, 1, -10}, {20, -1, -10}});
    Rect bounds;
    renderer().TakeScreenBounds(bounds);
    EXPECT_EQ(bounds.left, 400);
    EXPECT_NEAR(bounds.right, 800, 1);
    EXPECT_NEAR(bounds.top, ScreenY(1, -10), 1);
    EXPECT_NEAR(bounds.bottom, ScreenY(-1, -10), 1);
    // Nothing grows during a pick.
    renderer().ResetScreenBounds();
    renderer().BeginPick(400, 300, 800, 600, 90, 1, 1000);
    Quad(kFacingQuad);
    EXPECT_EQ(renderer().nextPrimitiveId, 2u);
    renderer().ResolvePick();
    Quad(kFacingQuad);
    renderer().EndPick();
    renderer().TakeScreenBounds(bounds);
    EXPECT_EQ(bounds, (Rect{999999, 999999, -999999, -999999}));
}

TEST_F(RendererPrimitivesTest, PickPasses)
{
    // Id pass: a textured quad becomes a coloured fan in its id colour on the 7 x 7 target.
    renderer().SetTexture(checker.get());
    renderer().BeginPick(400, 300, 800, 600, 90, 1, 1000);
    Forget();
    Quad(kFacingQuad, true);
    Quad(kFacingQuad, true);
    EXPECT_TRUE(MainCalls().empty());
    const std::vector<RecordedCall> got = PickCalls();
    ASSERT_EQ(got.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(got[k].kind, PrimitiveKind::TriangleFan);
        ASSERT_GE(got[k].colored.size(), 4u);
        EXPECT_TRUE(got[k].textured.empty());
        for (const ColorVertex& v : got[k].colored) {
            EXPECT_EQ(v.color, 0xFF000000u | uint32_t(k + 1));
            EXPECT_GE(v.x, 0.0f);
            EXPECT_LE(v.x, 6.99f);
            EXPECT_GE(v.y, 0.0f);
            EXPECT_LE(v.y, 6.99f);
        }
    }
    renderer().ResolvePick();
    EXPECT_EQ(renderer().chosenId, 2u) << "at equal depth the later one is drawn over the first";
    // Hit pass: the first quad only counts its id.
    Forget();
    renderer().pickHit = false;
    Quad(kFacingQuad, true);
    EXPECT_FALSE(renderer().pickHit);
    EXPECT_FALSE(renderer().pickPointValid);
    Quad(kFacingQuad, true);
    EXPECT_TRUE(renderer().pickHit);
    EXPECT_EQ(renderer().nextPrimitiveId, 3u);
    EXPECT_TRUE(calls.empty());
    renderer().EndPick();
}

TEST_F(RendererPrimitivesTest, APickOverTwoOverlappingQuadsFindsTheNearer)
{
    // Seen from above and behind: the ground, and a platform 2 m over it, drawn after it.
    const float eye[3] = {0, -20, 5};
    for (bool platformFirst : {false, true}) {
        renderer().PushMatrix();
        renderer().BeginPick(400, 300, 800, 600, 90, 1, 1000);
        for (int pass = 0; pass < 2; ++pass) {
            renderer().LookAt(eye[0], eye[1], eye[2], 0, 0, 0, 0, 0, 1);
            for (int k = 0; k < 2; ++k) {
                const float h = (k == 0) == platformFirst ? 2.0f : 0.0f;
                renderer().DrawQuad(-10, -10, h, -10, 10, h, 10, 10, h, 10, -10, h);
            }
            if (pass == 0)
                renderer().ResolvePick();
        }
        renderer().EndPick();
        renderer().SetProjection(0, 0, 800, 600, 90, 1, 1000);
        renderer().PopMatrix();
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE(renderer().GetPickPoint(x, y, z));
        EXPECT_NEAR(x, 0.0f, 0.01f);
        EXPECT_NEAR(y, -8.0f, 0.01f);
        EXPECT_NEAR(z, 2.0f, 0.01f);
    }
}

TEST_F(RendererPrimitivesTest, APictureOfThePrimitives)
{
    ClearFrame(app().MakePixel(120, 160, 210));
    device().ClearDepth({0, 0, 800, 600}, 1.0f);
    // A checkered floor 2 m below the eye, in tiles of 10 m out to the far plane.
    renderer().SetTexture(checker.get());
    for (int row = 0; row < 100; ++row) {
        const float z0 = -10.0f * row, z1 = -10.0f * (row + 1);
        for (int col = -12; col < 12; ++col) {
            const float x0 = 10.0f * col, x1 = x0 + 10.0f;
            renderer().DrawTexturedQuad(x0, -2, z0, 0, 0, x0, -2, z1, 0, 2, x1, -2, z1, 2, 2, x1, -2, z0, 2,
                                        0);
        }
    }
    // The same box on each path: batched on the left, one triangle at a time on the right.
    DrawBox(renderer(), -2.2f, false, checker.get(), false, nullptr);
    DrawBox(renderer(), 2.2f, true, checker.get(), false, nullptr);
    // A wall on the right running from behind the eye into the distance, cut by the near plane.
    renderer().backFaceCulling = false;
    renderer().SetTexture(stripes.get());
    renderer().DrawTexturedQuad(5, -2, 3, 0, 1, 5, 3, 3, 0, 0, 5, 3, -40, 8, 0, 5, -2, -40, 8, 1);
    renderer().backFaceCulling = true;
    // Translucent quads over an opaque one, drawn nearest first: the pool sorts them.
    renderer().SetColor(0.1f, 0.1f, 0.8f);
    renderer().DrawQuad(-4, 1, -25, -4, 6, -25, 4, 6, -25, 4, 1, -25);
    renderer().SetAlpha(0.5f);
    renderer().SetColor(0.1f, 0.9f, 0.1f);
    renderer().DrawQuad(-1, 1.5f, -15, -1, 3.5f, -15, 2, 3.5f, -15, 2, 1.5f, -15);
    renderer().SetColor(0.9f, 0.1f, 0.1f);
    renderer().DrawQuad(-2.5f, 2, -18, -2.5f, 4.5f, -18, 0.5f, 4.5f, -18, 0.5f, 2, -18);
    renderer().SetAlpha(1.0f);
    EXPECT_EQ(Records().size(), 2u);
    renderer().EndFrame();
    EXPECT_EQ(renderer().LastDeferredCount(), 2);
    EXPECT_TRUE(SaveFrame("primitives-3d.png"));

    // Where the three overlap, green lies over red over blue.
    const uint16_t p = PixelAt(static_cast<int>(ScreenX(0, -15)), static_cast<int>(ScreenY(2.5f, -15)));
    EXPECT_GT((p >> 5) & 0x3F, 20);
    EXPECT_GT(p >> 11, 4);
    EXPECT_GT(p & 0x1F, 2);
}

TEST_F(RendererPrimitivesTest, AfterTheTranslucentPassTheNextTextureDrawsOpaque)
{
    // A translucent checker quad waits; the pool draws it with its alpha as the texture factor.
    renderer().SetTexture(checker.get());
    renderer().SetAlpha(0.3f);
    Quad(kFacingQuad, true);
    renderer().SetAlpha(1.0f);
    renderer().DrawDeferredPool();
    // The next opaque textured quad, in another picture, starts from an opaque texture state.
    renderer().SetTexture(stripes.get());
    Forget();
    Quad(kFacingQuad, true);
    const platform::RenderState& state = device().State();
    EXPECT_EQ(state.textureFactor, 0xFFFFFFFFu);
    EXPECT_EQ(state.alphaSource, platform::AlphaSource::Texel);
    EXPECT_EQ(state.texture, stripes->GetTexture());
    ASSERT_EQ(MainCalls().size(), 1u);
    renderer().EndFrame();
}

/*
 * Draws small strips and fans through the renderer and checks the recorded calls, screen vertices,
 * bounds, pick ids and pixels. With partlyOutside false, an opaque mesh goes out in batches of up
 * to twenty triangles; with it true, each triangle goes out by itself. The mesh builders give each
 * vertex its own camera x, which lets a recorded screen vertex be traced back to its index in the
 * run. A test sets the drawing state, forgets earlier calls, draws and then reads the calls. Tests
 * that change culling, alpha or depth writes put them back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/PrimitivesFixture.h"

namespace {

using platform::PrimitiveKind;

// Runs of up to 100 vertices at depth 10, each at its own x so that a screen vertex tells which
// vertex it was. Strip: a zig-zag whose triangles face the eye. Fan: a hub below a row.
struct Mesh {
    // Parallel arrays over one vertex index i: positions hold three floats from 3 * i, texCoords
    // two from 2 * i.
    std::vector<float> positions, texCoords;
    std::vector<float> xs; // each vertex's camera x
};

// Even vertices sit at y -1 and odd ones at y 1, with x climbing by 0.1 from -5. A strip of n
// triangles reads n + 2 vertices, so Strip(8) is enough for six.
Mesh Strip(int vertices)
{
    Mesh r;
    for (int i = 0; i < vertices; ++i) {
        const float x = -5.0f + 0.1f * i;
        r.positions.insert(r.positions.end(), {x, (i & 1) ? 1.0f : -1.0f, -10.0f});
        r.texCoords.insert(r.texCoords.end(), {0.05f * i, (i & 1) ? 0.25f : 0.75f});
        r.xs.push_back(x);
    }
    return r;
}

// The hub is vertex 0 at x 0 and the row starts at vertex 1 with x -4.9. Row vertex 50 would come
// back to x 0 and be mistaken for the hub by VertexOf, so keep fans to 50 vertices or fewer.
Mesh Fan(int vertices)
{
    Mesh r;
    r.positions.insert(r.positions.end(), {0.0f, -3.0f, -10.0f});
    r.texCoords.insert(r.texCoords.end(), {0.5f, 1.0f});
    r.xs.push_back(0.0f);
    for (int i = 1; i < vertices; ++i) {
        const float x = -5.0f + 0.1f * i;
        r.positions.insert(r.positions.end(), {x, 2.0f, -10.0f});
        r.texCoords.insert(r.texCoords.end(), {0.02f * i, 0.0f});
        r.xs.push_back(x);
    }
    return r;
}

class RendererStripsTest : public PrimitivesFixture {
  protected:
    // Failure messages print these as plain numbers, 0 for TexturedStrip up to 3 for ColouredFan.
    enum Routine { TexturedStrip, TexturedFan, ColouredStrip, ColouredFan };
    static bool IsFan(Routine r) { return r == TexturedFan || r == ColouredFan; }
    static bool IsTextured(Routine r) { return r == TexturedStrip || r == TexturedFan; }

    // n counts triangles, not vertices, and may be less than the run could supply. A positive n
    // needs n + 2 vertices in the run, since only bare pointers are passed on.
    void Draw(Routine routine, bool partlyOutside, int n, const Mesh& run)
    {
        switch (routine) {
        case TexturedStrip:
            renderer().DrawTexturedStrip(partlyOutside, n, run.positions.data(), run.texCoords.data());
            break;
        case TexturedFan:
            renderer().DrawTexturedFan(partlyOutside, n, run.positions.data(), run.texCoords.data());
            break;
        case ColouredStrip:
            renderer().DrawStrip(partlyOutside, n, run.positions.data());
            break;
        case ColouredFan:
            renderer().DrawFan(partlyOutside, n, run.positions.data());
            break;
        }
    }
    void Prepare(Routine routine)
    {
        if (IsTextured(routine))
            renderer().SetTexture(checker.get());
        else
            renderer().SetColor(0.2f, 0.8f, 0.4f);
    }
    // Which vertex of the run a screen vertex is.
    int VertexOf(const RecordedCall& call, int i, const Mesh& run) const
    {
        // A recorded call fills just one of its two vertex lists, so the empty one tells which to
        // read. The first vertex within half a pixel wins, which works only while neighbours in
        // the run are further apart than that.
        const float sx = call.colored.empty() ? call.textured[i].x : call.colored[i].x;
        for (size_t k = 0; k < run.xs.size(); ++k)
            if (std::fabs(sx - ScreenX(run.xs[k], -10.0f)) < 0.5f)
                return static_cast<int>(k);
        // No expected list contains -1, so a vertex that matches nothing in the run fails the
        // comparison.
        return -1;
    }
};

} // namespace

TEST_F(RendererStripsTest, BatchesOfUpToTwentyTriangles)
{
    // counts holds the vertices of each batch, two more than its triangles: 20 triangles make one
    // batch of 22, and 21 make 22 plus a last batch of 3.
    struct Case {
        int n;
        std::vector<int> counts;
    } cases[] = {{0, {}}, {-3, {}}, {1, {3}}, {20, {22}}, {21, {22, 3}}};
    for (Routine routine : {TexturedStrip, TexturedFan, ColouredStrip, ColouredFan}) {
        Prepare(routine);
        const Mesh run = IsFan(routine) ? Fan(30) : Strip(30);
        for (const Case& c : cases) {
            Forget();
            Draw(routine, false, c.n, run);
            const std::vector<RecordedCall> got = MainCalls();
            ASSERT_EQ(got.size(), c.counts.size()) << routine << " n " << c.n;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].Count(), c.counts[i]) << routine << " n " << c.n;
                EXPECT_EQ(got[i].kind,
                          IsFan(routine) ? PrimitiveKind::TriangleFan : PrimitiveKind::TriangleStrip);
                EXPECT_EQ(got[i].textured.empty(), !IsTextured(routine));
            }
            // Triangle 20 is alone in the second batch. In a strip it needs vertices 20, 21 and
            // 22; in a fan it needs the hub again, then 21 and 22.
            if (c.n == 21) {
                const RecordedCall& last = got[1];
                const std::vector<int> expected =
                    IsFan(routine) ? std::vector<int>{0, 21, 22} : std::vector<int>{20, 21, 22};
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(VertexOf(last, i, run), expected[i]) << routine;
            }
            // Nothing at all for an empty run on the general path either.
            if (c.n <= 0) {
                Draw(routine, true, c.n, run);
                EXPECT_TRUE(calls.empty());
            }
        }
    }
}

TEST_F(RendererStripsTest, ALongStripStepsBackTwoVerticesAndAFanRestartsAtItsHub)
{
    // 98 triangles use all 100 vertices: four batches of 20 triangles and one of 18, which has 20
    // vertices.
    for (Routine routine : {TexturedStrip, ColouredStrip}) {
        Prepare(routine);
        const Mesh run = Strip(100);
        Forget();
        Draw(routine, false, 98, run);
        const std::vector<RecordedCall> got = MainCalls();
        ASSERT_EQ(got.size(), 5u);
        const int counts[5] = {22, 22, 22, 22, 20};
        for (int b = 0; b < 5; ++b) {
            EXPECT_EQ(got[b].Count(), counts[b]);
            // Batch b starts at vertex 20 * b, so batch 0 ends with 20 and 21 and batch 1 begins
            // with them. The step is even, which keeps the alternating winding of the strip in
            // phase across batches.
            for (int i = 0; i < got[b].Count(); ++i)
                EXPECT_EQ(VertexOf(got[b], i, run), 20 * b + i) << "batch " << b;
        }
    }
    // The first batch covers the hub and 1 to 21. The five triangles left need the hub, vertex 21
    // again for the shared edge, and 22 to 26: seven vertices.
    for (Routine routine : {TexturedFan, ColouredFan}) {
        Prepare(routine);
        const Mesh run = Fan(27);
        Forget();
        Draw(routine, false, 25, run);
        const std::vector<RecordedCall> got = MainCalls();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].Count(), 22);
        ASSERT_EQ(got[1].Count(), 7);
        const int expected[7] = {0, 21, 22, 23, 24, 25, 26};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(VertexOf(got[1], i, run), expected[i]);
    }
}

TEST_F(RendererStripsTest, PathChoice)
{
    const Mesh run = Strip(8);
    // calls counts what reaches the device at once, records what is put aside for later. The alpha
    // of 254.5 / 255, about 0.998, is barely below 1 and still has to count as translucent.
    struct Case {
        const char* what;
        bool partlyOutside;
        float alpha;
        bool sortIndependent;
        size_t calls, records;
    } cases[] = {
        {"wholly in view, opaque", false, 1.0f, false, 1, 0},
        {"partly outside", true, 1.0f, false, 6, 0},
        {"translucent", false, 254.5f / 255.0f, false, 0, 6},
        {"translucent on a device that sorts", false, 254.5f / 255.0f, true, 1, 0},
    };
    for (Routine routine : {TexturedStrip, ColouredStrip}) {
        for (const Case& c : cases) {
            // Each case has a frame to itself: the last case expects no records straight after one
            // that leaves six. The records are read before EndFrame.
            ASSERT_TRUE(renderer().BeginFrame());
            Prepare(routine);
            renderer().SetAlpha(c.alpha);
            renderer().sortIndependent = c.sortIndependent;
            Forget();
            Draw(routine, c.partlyOutside, 6, run);
            EXPECT_EQ(MainCalls().size(), c.calls) << c.what;
            int records = 0;
            Renderer::DeferredRecord record;
            // The lookup returns false past the last record, which ends the loop and leaves the
            // total in records.
            while (renderer().DeferredRecordAt(records, record)) {
                EXPECT_EQ(record.count, 3u);
                EXPECT_EQ(record.texture, IsTextured(routine) ? checker.get() : nullptr);
                ++records;
            }
            EXPECT_EQ(size_t(records), c.records) << c.what;
            renderer().sortIndependent = false;
            renderer().SetAlpha(1.0f);
            renderer().EndFrame();
        }
    }
}

TEST_F(RendererStripsTest, AFlatStripFacingTheEye)
{
    // Triangles of one winding, clockwise as the eye sees them: the side that faces it.
    const Mesh run = Strip(8);
    for (Routine routine : {TexturedStrip, ColouredStrip}) {
        Prepare(routine);
        struct Case {
            // sense matters only on the general path, where false drops all six triangles. The
            // batched path makes its single call either way.
            bool partlyOutside, sense;
            size_t calls;
        } cases[] = {{true, true, 6}, {true, false, 0}, {false, true, 1}, {false, false, 1}};
        for (const Case& c : cases) {
            renderer().cullingSense = c.sense;
            Forget();
            Draw(routine, c.partlyOutside, 6, run);
            EXPECT_EQ(MainCalls().size(), c.calls) << routine << " " << c.partlyOutside << " " << c.sense;
        }
        renderer().cullingSense = true;
    }
}

TEST_F(RendererStripsTest, TextureCoordinatesOnBothPaths)
{
    renderer().SetTexture(checker.get());
    const Mesh run = Strip(3);
    // One triangle gives a single call of three vertices in the same order on both paths, so the
    // same checks serve for each. u arrives unchanged and v negated: vertex 1 has v 0.25 and must
    // arrive as -0.25.
    for (bool partlyOutside : {false, true}) {
        Forget();
        renderer().DrawTexturedStrip(partlyOutside, 1, run.positions.data(), run.texCoords.data());
        const std::vector<RecordedCall> got = MainCalls();
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got[0].textured.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got[0].textured[i].u, run.texCoords[2 * i]);
            EXPECT_EQ(got[0].textured[i].v, -run.texCoords[2 * i + 1]);
        }
    }
}

TEST_F(RendererStripsTest, TheBatchedPathWidensTheScreenBounds)
{
    renderer().SetColor(1, 0, 0);
    // Four triangles use the hub and row vertices 1 to 5, whose x runs from -4.9 to -4.5. The hub
    // at x 0 is therefore the right edge as well as the bottom one.
    const Mesh run = Fan(6);
    renderer().ResetScreenBounds();
    renderer().DrawFan(false, 4, run.positions.data());
    Rect bounds;
    renderer().TakeScreenBounds(bounds);
    EXPECT_NEAR(bounds.left, ScreenX(-4.9f, -10), 1.0f);
    EXPECT_NEAR(bounds.right, ScreenX(0, -10), 1.0f) << "the hub";
    EXPECT_NEAR(bounds.top, ScreenY(2, -10), 1.0f);
    EXPECT_NEAR(bounds.bottom, ScreenY(-3, -10), 1.0f);
}

TEST_F(RendererStripsTest, InAPickAWhollyVisibleMeshTakesOneIdATriangle)
{
    // A small zig-zag on the view axis, all of it inside the seven pixels of the pick.
    std::vector<float> positions;
    for (int i = 0; i < 8; ++i)
        positions.insert(positions.end(), {-0.035f + 0.01f * i, (i & 1) ? 0.03f : -0.03f, -10.0f});
    renderer().BeginPick(400, 300, 800, 600, 90, 1, 1000);
    Forget();
    renderer().DrawStrip(false, 6, positions.data());
    // Six triangles take ids 1 to 6, leaving 7 as the next.
    EXPECT_EQ(renderer().nextPrimitiveId, 7u);
    EXPECT_TRUE(MainCalls().empty());
    // Even with partlyOutside false a pick gets one call a triangle, because a batch could not
    // carry a separate id for each.
    EXPECT_EQ(PickCalls().size(), 6u);
    renderer().ResolvePick();
    renderer().EndPick();
}

TEST_F(RendererStripsTest, AWhollyVisibleMeshLooksTheSameOnBothPaths)
{
    // The batched path ignores the culling sense, so with culling on the general path could leave
    // out faces that the other draws.
    renderer().backFaceCulling = false;
    for (bool textured : {true, false}) {
        std::vector<uint16_t> frames[2];
        for (bool partlyOutside : {false, true}) {
            ClearFrame(0);
            // Without a fresh depth buffer the second drawing would be tested against the depths
            // left by the first.
            device().ClearDepth({0, 0, 800, 600}, 1.0f);
            Forget();
            DrawBox(renderer(), 0, partlyOutside, checker.get(), textured, stripes.get());
            // The general path makes one call a triangle, 12 textured or 20 coloured, against 3 or
            // 4 batches for the same box.
            EXPECT_EQ(MainCalls().size(), partlyOutside ? (textured ? 12u : 20u) : (textured ? 3u : 4u));
            frames[partlyOutside] = Frame();
        }
        size_t differing = 0;
        for (size_t i = 0; i < frames[0].size(); ++i)
            differing += frames[0][i] != frames[1][i];
        EXPECT_EQ(differing, 0u) << (textured ? "textured" : "coloured");
        // Two blank frames would also be equal, so the pixel at column 400, row 300 must differ
        // from the cleared 0.
        EXPECT_NE(frames[0][300 * 800 + 400], 0) << "the box is there";
    }
    renderer().backFaceCulling = true;
}

TEST_F(RendererStripsTest, WithDepthWritesOffOnlyTheGeneralPathFlattensTheDepth)
{
    // Every vertex of the runs lies 10 in front of the eye: drawn in batches it keeps its
    // projected depth, drawn a triangle at a time it takes the flat depth 0.99999.
    const float projected = (10.0f * renderer().depthScale + renderer().depthOffset) * (1.0f / 10.0f);
    // If the two depths nearly coincided, the comparisons below could not tell one path from the
    // other.
    ASSERT_GT(std::fabs(projected - 0.99999f), 1e-4f);
    renderer().SetDepthWriteDisabled(true);
    for (Routine routine : {TexturedStrip, TexturedFan, ColouredStrip, ColouredFan}) {
        Prepare(routine);
        const Mesh run = IsFan(routine) ? Fan(8) : Strip(8);
        for (bool partlyOutside : {false, true}) {
            Forget();
            Draw(routine, partlyOutside, 6, run);
            const std::vector<RecordedCall> got = MainCalls();
            ASSERT_EQ(got.size(), partlyOutside ? 6u : 1u) << routine;
            for (const RecordedCall& call : got)
                for (int i = 0; i < call.Count(); ++i) {
                    const float z = call.colored.empty() ? call.textured[i].z : call.colored[i].z;
                    EXPECT_FLOAT_EQ(z, partlyOutside ? 0.99999f : projected)
                        << routine << (partlyOutside ? " general" : " batched") << " vertex " << i;
                }
        }
    }
    renderer().SetDepthWriteDisabled(false);
}

namespace {

TEST_F(RendererStripsTest, TheGeneralPathHandsItsTrianglesOneByOneFacingOneWay)
{
    // A strip's odd triangles swap their first two corners; a fan turns about its first vertex.
    renderer().backFaceCulling = false;
    // Strip triangle t is t, t + 1, t + 2 when t is even and t + 1, t, t + 2 when it is odd, so
    // triangle 1 is 2, 1, 3. Fan triangle t is 0, t + 1, t + 2.
    const struct {
        Routine routine;
        int n;
        std::vector<std::vector<int>> triangles;
    } cases[] = {
        {ColouredStrip, 5, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}, {4, 5, 6}}},
        {ColouredStrip, 1, {{0, 1, 2}}},
        {ColouredFan, 4, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}},
        {ColouredFan, 1, {{0, 1, 2}}},
    };
    for (const auto& c : cases) {
        Prepare(c.routine);
        const Mesh run = IsFan(c.routine) ? Fan(8) : Strip(8);
        Forget();
        Draw(c.routine, true, c.n, run);
        const std::vector<RecordedCall> got = MainCalls();
        ASSERT_EQ(got.size(), c.triangles.size()) << c.routine << " n " << c.n;
        for (size_t t = 0; t < got.size(); ++t) {
            ASSERT_EQ(got[t].Count(), 3) << c.routine << " triangle " << t;
            EXPECT_TRUE(got[t].textured.empty());
            // Corners are compared in order, so a missing swap fails even though the three
            // vertices are the right ones.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(VertexOf(got[t], i, run), c.triangles[t][i]) << c.routine << " triangle " << t;
        }
    }
    renderer().backFaceCulling = true;
}

TEST_F(RendererStripsTest, ABatchedVertexIsProjectedInTheCurrentColour)
{
    // Every vertex 10 in front of the eye: rhw 1/10, depth (10 x depth scale + offset) / 10, the
    // current colour, and the strip's x and y on the screen.
    renderer().SetColor(0.2f, 0.8f, 0.4f);
    const Mesh run = Strip(4);
    Forget();
    renderer().DrawStrip(false, 2, run.positions.data());
    const std::vector<RecordedCall> got = MainCalls();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].colored.size(), 4u);
    // Multiplying by 0.1 is the divide by the distance of 10, the same factor expected in rhw.
    const float depth = (10.0f * renderer().depthScale + renderer().depthOffset) * 0.1f;
    for (int i = 0; i < 4; ++i) {
        const ColorVertex& v = got[0].colored[i];
        EXPECT_EQ(v.color, renderer().currentColor) << i;
        EXPECT_NEAR(v.rhw, 0.1f, 1e-6f) << i;
        EXPECT_NEAR(v.z, depth, 1e-5f) << i;
        EXPECT_NEAR(v.x, ScreenX(run.positions[3 * i], -10.0f), 1e-3f) << i;
        EXPECT_NEAR(v.y, ScreenY(run.positions[3 * i + 1], -10.0f), 1e-3f) << i;
    }
}

} // namespace

// The primitive pipeline: one triangle or quadrilateral of model space is transformed, culled,
// clipped, picked, projected and drawn or kept for the translucent pass.
#include <algorithm>

#include "render/ClipProjection.h"
#include "render/Renderer.h"

namespace {

// Where a clip-form vertex (x, y, z, w) lies against the view volume, as two lane masks: low holds
// x <= -w, y <= -w and z <= 0 (left, bottom, near), high holds x >= w, y >= w and z >= w (right,
// top, far). A vertex on a plane counts as beyond it.
struct OutsideMasks {
    // A lane is all ones where its test holds and zero elsewhere, so a sign-bit mask yields one
    // bit a plane.
    __m128 low, high;
};

// For (-3, 0, 1, 2) the low mask has only x set, as -3 <= -2. The high mask has only w set,
// because w >= w holds for any ordinary number; the caller masks that lane away.
inline OutsideMasks OutsideOf(__m128 v)
{
    const __m128 w = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    // Flipping the sign bit negates all four copies of w.
    const __m128 negW = _mm_xor_ps(w, _mm_set1_ps(-0.0f));
    const __m128 lowLimit = _mm_shuffle_ps(negW, _mm_setzero_ps(), _MM_SHUFFLE(0, 0, 1, 0)); // -w, -w, 0, 0
    return {_mm_cmple_ps(v, lowLimit), _mm_cmpge_ps(v, w)};
}

} // namespace

// Takes n corners, three or four, since the local array holds four. Rejection runs from cheap to
// costly: behind the eye, facing away, beyond a plane, then clipping. A polygon dropped here never
// reaches FinishPolygon and takes no pick number, so both pick passes must draw the same polygons
// in the same order under the same state for their numbers to agree.
void Renderer::DrawPolygon(int n, const float* const positions[], const float* const texCoords[])
{
    const ClipProjection projection(*this);
    __m128 camera[4];
    for (int i = 0; i < n; ++i)
        camera[i] = projection.ToCamera(positions[i]);
    // With nearTest off, a polygon skips this test as well as the plane tests and the clipping
    // below.
    if (nearTest) {
        // The depth lane's sign bits: all set when every corner lies behind the eye.
        int behind = 0x8;
        // Depths -1, -2 and 3 clear the bit and the polygon goes on; -1, -2 and -3 keep it. A
        // depth of exactly 0 is not behind.
        for (int i = 0; i < n; ++i)
            behind &= _mm_movemask_ps(_mm_cmplt_ps(camera[i], _mm_setzero_ps()));
        if (behind)
            return;
    }
    polygonCount = static_cast<uint32_t>(n);
    for (int i = 0; i < n; ++i) {
        float* v = polygon[i];
        _mm_storeu_ps(v, camera[i]);
        // Without texture coordinates these two slots keep whatever an earlier polygon left there.
        if (texCoords) {
            v[4] = texCoords[i][0];
            v[5] = texCoords[i][1];
        }
    }
    // The sign of d, the triple product of p0 with the two edges, tells which side of the plane
    // the eye is on. It is taken before the perspective divide, so corners behind the eye do not
    // upset it. Corners (0, 0, 1), (1, 0, 1), (0, 1, 1) in x, y, depth give d = 1: dropped when
    // cullingSense is true, kept when it is false. A quadrilateral is judged by its first three
    // corners.
    if (backFaceCulling) {
        const float* p0 = polygon[0];
        const float* p1 = polygon[1];
        const float* p2 = polygon[2];
        const float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[3] - p0[3]};
        const float b[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[3] - p1[3]};
        const float d = p0[0] * (a[1] * b[2] - a[2] * b[1]) + p0[1] * (a[2] * b[0] - a[0] * b[2]) +
                        p0[3] * (a[0] * b[1] - a[1] * b[0]);
        // Seen edge-on (d = 0) counts as facing away in either sense.
        if (cullingSense ? !(d < 0.0f) : !(d > 0.0f))
            return;
    }
    // Only the first four floats are replaced; the texture coordinates behind them survive.
    for (int i = 0; i < n; ++i)
        _mm_storeu_ps(polygon[i], projection.ToClip(camera[i]));
    if (nearTest) {
        // The w lane compares w with 0 and with itself: masked out. The far plane counts only while
        // depth writes are on.
        const int planes = depthWriteDisabled ? 0x37 : 0x77;
        OutsideMasks all = OutsideOf(_mm_loadu_ps(polygon[0]));
        OutsideMasks any = all;
        for (int i = 1; i < n; ++i) {
            const OutsideMasks o = OutsideOf(_mm_loadu_ps(polygon[i]));
            all = {_mm_and_ps(all.low, o.low), _mm_and_ps(all.high, o.high)};
            any = {_mm_or_ps(any.low, o.low), _mm_or_ps(any.high, o.high)};
        }
        // A bit in outsideAll means that all corners are beyond the same plane, so nothing can
        // show. Corners beyond different planes, one left and one right, set bits only in
        // outsideAny, and the polygon may still cross the view.
        const int outsideAll = (_mm_movemask_ps(all.low) | _mm_movemask_ps(all.high) << 4) & planes;
        const int outsideAny = (_mm_movemask_ps(any.low) | _mm_movemask_ps(any.high) << 4) & planes;
        if (outsideAll != 0)
            return;
        // Clipping is tried for a corner beyond any tested plane, and a false result ends the
        // polygon. One wholly inside skips it.
        if (outsideAny != 0 && !ClipPolygonNear())
            return;
    }
    FinishPolygon(projection);
}

// Takes the corners from the shared polygon array and the count from polygonCount, not from the
// caller, because clipping works on those members.
void Renderer::FinishPolygon(const ClipProjection& projection)
{
    const int count = static_cast<int>(polygonCount);
    // The second pick pass only counts. Numbering restarts at 1 as in the first pass, so the
    // polygon whose colour was chosen comes up again under the same number, and nothing is drawn.
    if (pickMode == 2) {
        const uint32_t id = nextPrimitiveId++;
        if (id == chosenId)
            RecordPickHit();
        return;
    }
    if (pickMode == 1) {
        // The number fills the low 24 bits, which ResolvePick reads back; 0 there means that
        // nothing was drawn. Alpha is full so that the colour lands unblended.
        const uint32_t colour = 0xFF000000u | nextPrimitiveId++;
        for (int i = 0; i < count; ++i)
            colorVertices[i].color = colour;
    }
    const bool textured = DrawsTextured();
    // In the ordinary case the projected vertex needs no correction, and put stops after the
    // store.
    const bool plain = !depthWriteDisabled && pickMode == 0 && !boundsCollecting;
    const float flatZ = flatDepth[pickMode != 0 ? 1 : 0];
    for (int i = 0; i < count; ++i) {
        const float* v = polygon[i];
        const __m128 screen = projection.ToScreen(_mm_loadu_ps(v));
        auto put = [&](auto& out) {
            // x, y, z and rhw lead both vertex formats.
            _mm_storeu_ps(&out.x, screen);
            if (plain)
                return;
            // With depth writes off, all corners share one fixed depth, with a separate value for
            // picking.
            if (depthWriteDisabled)
                out.z = flatZ;
            if (pickMode == 1) {
                // Keeps the corners within the small pick view; bounds are not widened while
                // picking.
                out.x = std::clamp(out.x, 0.0f, kPickEdge);
                out.y = std::clamp(out.y, 0.0f, kPickEdge);
            } else if (boundsCollecting) {
                WidenBounds(out.x, out.y);
            }
        };
        if (textured) {
            put(texturedVertices[i]);
            texturedVertices[i].u = v[4];
            // The sign of v is turned here and in DrawBatched alike, so both paths show a texture
            // the same way up.
            texturedVertices[i].v = -v[5];
        } else {
            put(colorVertices[i]);
        }
    }
    DeferOrSubmit(count);
}

// The flag true stands where DrawRun passes partlyOutside: single primitives make no promise of
// being in view. The corner arrays are locals and last only for the call.
void Renderer::DrawTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                            float z2)
{
    const float p[3][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}};
    ReportModelCall(ModelPrimitive::Triangle, 3, true, p[0], nullptr);
    const float* corners[3] = {p[0], p[1], p[2]};
    DrawPolygon(3, corners, nullptr);
}

// Reads nine consecutive floats, three a corner.
void Renderer::DrawTriangleRecord(const float* c)
{
    ReportModelCall(ModelPrimitive::Triangle, 3, true, c, nullptr);
    const float* corners[3] = {c, c + 3, c + 6};
    DrawPolygon(3, corners, nullptr);
}

void Renderer::DrawTexturedTriangle(float x0, float y0, float z0, float u0, float v0, float x1, float y1,
                                    float z1, float u1, float v1, float x2, float y2, float z2, float u2,
                                    float v2)
{
    const float p[3][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}};
    const float t[3][2] = {{u0, v0}, {u1, v1}, {u2, v2}};
    ReportModelCall(ModelPrimitive::Triangle, 3, true, p[0], t[0]);
    const float* corners[3] = {p[0], p[1], p[2]};
    const float* uv[3] = {t[0], t[1], t[2]};
    // Raised only around the call: left on, it would mark the next plain polygon as textured.
    texturedPolygon = true;
    DrawPolygon(3, corners, uv);
    texturedPolygon = false;
}

// Reads nine position floats and six texture floats. Both arrays are required, as the corner
// pointers are formed without a null test.
void Renderer::DrawTriangleArrays(const float* positions, const float* texCoords)
{
    ReportModelCall(ModelPrimitive::Triangle, 3, true, positions, texCoords);
    const float* corners[3] = {positions, positions + 3, positions + 6};
    const float* uv[3] = {texCoords, texCoords + 2, texCoords + 4};
    texturedPolygon = true;
    DrawPolygon(3, corners, uv);
    texturedPolygon = false;
}

void Renderer::DrawQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                        float z2, float x3, float y3, float z3)
{
    const float p[4][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}};
    ReportModelCall(ModelPrimitive::Quad, 4, true, p[0], nullptr);
    const float* corners[4] = {p[0], p[1], p[2], p[3]};
    DrawPolygon(4, corners, nullptr);
}

void Renderer::DrawTexturedQuad(float x0, float y0, float z0, float u0, float v0, float x1, float y1,
                                float z1, float u1, float v1, float x2, float y2, float z2, float u2,
                                float v2, float x3, float y3, float z3, float u3, float v3)
{
    const float p[4][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}};
    const float t[4][2] = {{u0, v0}, {u1, v1}, {u2, v2}, {u3, v3}};
    ReportModelCall(ModelPrimitive::Quad, 4, true, p[0], t[0]);
    const float* corners[4] = {p[0], p[1], p[2], p[3]};
    const float* uv[4] = {t[0], t[1], t[2], t[3]};
    texturedPolygon = true;
    DrawPolygon(4, corners, uv);
    texturedPolygon = false;
}

// Reads twelve position floats and eight texture floats, both required.
void Renderer::DrawQuadArrays(const float* positions, const float* texCoords)
{
    ReportModelCall(ModelPrimitive::Quad, 4, true, positions, texCoords);
    const float* corners[4] = {positions, positions + 3, positions + 6, positions + 9};
    const float* uv[4] = {texCoords, texCoords + 2, texCoords + 4, texCoords + 6};
    texturedPolygon = true;
    DrawPolygon(4, corners, uv);
    texturedPolygon = false;
}

// The primitive pipeline: one triangle or quadrilateral of model space is transformed, culled,
// clipped, picked, projected and drawn or kept for the translucent pass.
#include <algorithm>

#include "render/Renderer.h"

namespace {

// Bits of the view-volume planes a clip-form vertex lies on or beyond: near, left, right, bottom,
// top and, while depth writes are on, far.
inline unsigned OutsideBits(const float* v, bool farTest)
{
    const float x = v[0], y = v[1], s = v[2], d = v[3];
    return unsigned(s <= 0.0f) | unsigned(x <= -d) << 1 | unsigned(x >= d) << 2 | unsigned(y <= -d) << 3 |
           unsigned(y >= d) << 4 | unsigned(farTest && s >= d) << 5;
}

} // namespace

void Renderer::DrawPolygon(int n, const float* const positions[], const float* const texCoords[])
{
    const float(&m)[4][4] = currentMatrix->m;
    float depth[4];
    for (int i = 0; i < n; ++i) {
        const float* p = positions[i];
        depth[i] = -(p[0] * m[0][2] + p[1] * m[1][2] + p[2] * m[2][2] + m[3][2]);
    }
    if (nearTest) {
        bool behind = true;
        for (int i = 0; i < n; ++i)
            behind = behind && depth[i] < 0.0f;
        if (behind)
            return;
    }
    polygonCount = static_cast<uint32_t>(n);
    for (int i = 0; i < n; ++i) {
        const float* p = positions[i];
        float* v = polygon[i];
        v[0] = p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0] + m[3][0];
        v[1] = p[0] * m[0][1] + p[1] * m[1][1] + p[2] * m[2][1] + m[3][1];
        v[3] = depth[i];
        if (texCoords) {
            v[4] = texCoords[i][0];
            v[5] = texCoords[i][1];
        }
    }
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
    for (int i = 0; i < n; ++i) {
        float* v = polygon[i];
        v[0] *= xProjection;
        v[1] *= yProjection;
        v[2] = v[3] * depthScale + depthOffset;
    }
    if (nearTest) {
        const bool farTest = !depthWriteDisabled;
        unsigned outsideAll = 0x3F, outsideAny = 0;
        for (int i = 0; i < n; ++i) {
            const unsigned bits = OutsideBits(polygon[i], farTest);
            outsideAll &= bits;
            outsideAny |= bits;
        }
        if (outsideAll != 0)
            return;
        if (outsideAny != 0 && !ClipPolygonNear())
            return;
    }
    FinishPolygon();
}

void Renderer::FinishPolygon()
{
    const int count = static_cast<int>(polygonCount);
    if (pickMode == 2) {
        const uint32_t id = nextPrimitiveId++;
        if (id == chosenId)
            RecordPickHit();
        return;
    }
    if (pickMode == 1) {
        const uint32_t colour = 0xFF000000u | nextPrimitiveId++;
        for (int i = 0; i < count; ++i)
            colorVertices[i].color = colour;
    }
    const bool textured = DrawsTextured();
    const bool flat = depthWriteDisabled;
    const float flatZ = flatDepth[pickMode != 0 ? 1 : 0];
    for (int i = 0; i < count; ++i) {
        const float* v = polygon[i];
        ScreenVertex s = ProjectClipVertex(v[0], v[1], v[2], v[3]);
        if (flat)
            s.z = flatZ;
        if (pickMode == 1) {
            s.x = std::clamp(s.x, 0.0f, kPickEdge);
            s.y = std::clamp(s.y, 0.0f, kPickEdge);
        } else if (boundsCollecting) {
            WidenBounds(s.x, s.y);
        }
        if (textured) {
            texturedVertices[i] = {s.x, s.y, s.z, s.rhw, v[4], -v[5]};
        } else {
            ColorVertex& c = colorVertices[i];
            c.x = s.x;
            c.y = s.y;
            c.z = s.z;
            c.rhw = s.rhw;
        }
    }
    DeferOrSubmit(count);
}

void Renderer::DrawTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                            float z2)
{
    const float p[3][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}};
    ReportModelCall(ModelPrimitive::Triangle, 3, true, p[0], nullptr);
    const float* corners[3] = {p[0], p[1], p[2]};
    DrawPolygon(3, corners, nullptr);
}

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
    texturedPolygon = true;
    DrawPolygon(3, corners, uv);
    texturedPolygon = false;
}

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

void Renderer::DrawQuadArrays(const float* positions, const float* texCoords)
{
    ReportModelCall(ModelPrimitive::Quad, 4, true, positions, texCoords);
    const float* corners[4] = {positions, positions + 3, positions + 6, positions + 9};
    const float* uv[4] = {texCoords, texCoords + 2, texCoords + 4, texCoords + 6};
    texturedPolygon = true;
    DrawPolygon(4, corners, uv);
    texturedPolygon = false;
}

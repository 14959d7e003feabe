// Runs of triangles that share vertices: textured and coloured strips and fans, drawn in batches
// when the caller vouches that the whole run is in view, else one triangle at a time.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "render/ClipProjection.h"
#include "render/Renderer.h"

namespace {

constexpr int kBatchTriangles = 20;

} // namespace

bool Renderer::TakesBatchedPath(bool partlyOutside) const
{
    return !partlyOutside && pickMode == 0 && (sortIndependent || (currentColor >> 24) == 0xFF);
}

namespace {

// Screen forms of count consecutive model-space points, four at a time; the last group reads its
// points from a padded copy so that nothing past the caller's array is read.
void ProjectRun(const ClipProjection4& projection, const float* positions, int count, __m128* out)
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        projection.ToScreen(positions + 3 * i, out + i);
    if (i < count) {
        float padded[12] = {};
        std::memcpy(padded, positions + 3 * i, sizeof(float) * 3 * size_t(count - i));
        __m128 last[4];
        projection.ToScreen(padded, last);
        std::copy(last, last + (count - i), out + i);
    }
}

} // namespace

template <typename VertexT>
void Renderer::DrawBatched(bool fan, int32_t n, const float* positions, const float* texCoords)
{
    platform::Device3D* device = Device();
    if (!device)
        return;
    VertexT batch[kBatchTriangles + 2];
    __m128 screen[kBatchTriangles + 2];
    const ClipProjection4 projection(*this);
    auto put = [&](VertexT& out, const __m128& s, int index) {
        if (boundsCollecting) {
            alignas(16) float xy[4];
            _mm_store_ps(xy, s);
            WidenBounds(xy[0], xy[1]);
        }
        // x, y, z and rhw lead both vertex formats.
        _mm_storeu_ps(&out.x, s);
        if constexpr (std::is_same_v<VertexT, TexturedVertex>) {
            out.u = texCoords[2 * index];
            out.v = -texCoords[2 * index + 1];
        } else {
            out.color = currentColor;
        }
    };
    // A strip's next batch starts on the last two vertices of the one before, a fan's on its hub
    // and the last vertex of the one before; a fan's first batch is one run from its hub.
    int next = 0;
    while (n > 0) {
        const int c = std::min<int32_t>(n, kBatchTriangles);
        n -= c;
        if (fan && next > 0)
            ProjectRun(projection, positions + 3 * (next + 1), c + 1, screen + 1); // screen[0] keeps the hub
        else
            ProjectRun(projection, positions + 3 * next, c + 2, screen);
        for (int k = 0; k < c + 2; ++k)
            put(batch[k], screen[k], fan && k == 0 ? 0 : next + k);
        next += c;
        DeviceDraw(device,
                   fan ? platform::PrimitiveKind::TriangleFan : platform::PrimitiveKind::TriangleStrip, batch,
                   c + 2);
    }
}

void Renderer::DrawRun(bool fan, bool partlyOutside, int32_t n, const float* positions,
                       const float* texCoords)
{
    if (n <= 0 || !positions)
        return;
    ReportModelCall(fan ? ModelPrimitive::Fan : ModelPrimitive::Strip, n + 2, partlyOutside, positions,
                    texCoords);
    if (TakesBatchedPath(partlyOutside)) {
        // Textured only while a texture is current; otherwise the current colour, as every
        // primitive without a texture.
        if (texCoords && currentTexture)
            DrawBatched<TexturedVertex>(fan, n, positions, texCoords);
        else
            DrawBatched<ColorVertex>(fan, n, positions, texCoords);
        return;
    }
    texturedPolygon = texCoords != nullptr;
    const float* p[3];
    const float* t[3] = {};
    auto triangle = [&](int a, int b, int c) {
        p[0] = positions + 3 * a;
        p[1] = positions + 3 * b;
        p[2] = positions + 3 * c;
        if (texCoords) {
            t[0] = texCoords + 2 * a;
            t[1] = texCoords + 2 * b;
            t[2] = texCoords + 2 * c;
        }
        if (texCoords)
            DrawPolygon(3, p, t);
        else
            DrawMeshTriangle(p[0], p[1], p[2]);
    };
    if (fan) {
        for (int k = 0; k < n; ++k)
            triangle(0, k + 1, k + 2);
    } else {
        // Odd triangles swap their first two corners, so that the whole strip has one winding.
        for (int k = 0; k < n; k += 2) {
            triangle(k, k + 1, k + 2);
            if (k + 1 < n)
                triangle(k + 2, k + 1, k + 3);
        }
    }
    texturedPolygon = false;
}

void Renderer::DrawTexturedStrip(bool partlyOutside, int32_t n, const float* positions,
                                 const float* texCoords)
{
    DrawRun(false, partlyOutside, n, positions, texCoords);
}

void Renderer::DrawTexturedFan(bool partlyOutside, int32_t n, const float* positions, const float* texCoords)
{
    DrawRun(true, partlyOutside, n, positions, texCoords);
}

void Renderer::DrawStrip(bool partlyOutside, int32_t n, const float* positions)
{
    DrawRun(false, partlyOutside, n, positions, nullptr);
}

void Renderer::DrawFan(bool partlyOutside, int32_t n, const float* positions)
{
    DrawRun(true, partlyOutside, n, positions, nullptr);
}

void Renderer::DrawMeshTriangle(const float* p0, const float* p1, const float* p2)
{
    const float* p[3] = {p0, p1, p2};
    DrawPolygon(3, p, nullptr);
}

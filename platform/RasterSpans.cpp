#include <algorithm>
#include <cmath>

#include "platform/RasterCore.h"

namespace platform::raster {

namespace {

// Texel coordinates far outside any texture still wrap to something; this keeps the conversion to
// integers defined.
constexpr float kCoordLimit = 4194304.0f; // 2^22 texels

inline int FloorToInt(float f)
{
    f = std::min(std::max(f, -kCoordLimit * 256.0f), kCoordLimit * 256.0f);
    const int i = static_cast<int>(f);
    return i - (f < static_cast<float>(i));
}

inline uint32_t Expand5(uint32_t c)
{
    return (c << 3) | (c >> 2);
}

inline uint32_t Expand6(uint32_t c)
{
    return (c << 2) | (c >> 4);
}

// x / 255, rounded to nearest, for x in 0..65535.
inline uint32_t Div255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

struct TextureInfo {
    const uint16_t* texels = nullptr;
    int width = 1, height = 1;
    int maskU = -1, maskV = -1; // width - 1 for a power of two, else -1
};

inline int WrapU(const TextureInfo& t, int i)
{
    if (t.maskU >= 0)
        return i & t.maskU;
    i %= t.width;
    return i < 0 ? i + t.width : i;
}

inline int WrapV(const TextureInfo& t, int i)
{
    if (t.maskV >= 0)
        return i & t.maskV;
    i %= t.height;
    return i < 0 ? i + t.height : i;
}

struct Rgba {
    uint32_t r, g, b, a;
};

inline Rgba DecodeTexel(uint16_t t)
{
    return {Expand5((t >> 10) & 31), Expand5((t >> 5) & 31), Expand5(t & 31), (t & 0x8000) ? 255u : 0u};
}

inline Rgba SamplePoint(const TextureInfo& t, float u, float v)
{
    const int iu = WrapU(t, FloorToInt(u));
    const int iv = WrapV(t, FloorToInt(v));
    return DecodeTexel(t.texels[iv * t.width + iu]);
}

// Bilinear filtering: the four nearest texel centres, wrapping across the texture's edges.
inline Rgba SampleBilinear(const TextureInfo& t, float u, float v)
{
    const int su = FloorToInt((u - 0.5f) * 256.0f);
    const int sv = FloorToInt((v - 0.5f) * 256.0f);
    const uint32_t fu = su & 255, fv = sv & 255;
    const int u0 = WrapU(t, su >> 8), u1 = WrapU(t, (su >> 8) + 1);
    const int v0 = WrapV(t, sv >> 8), v1 = WrapV(t, (sv >> 8) + 1);
    const uint16_t* row0 = t.texels + v0 * t.width;
    const uint16_t* row1 = t.texels + v1 * t.width;
    const Rgba a = DecodeTexel(row0[u0]), b = DecodeTexel(row0[u1]);
    const Rgba c = DecodeTexel(row1[u0]), d = DecodeTexel(row1[u1]);
    const uint32_t wa = (256 - fu) * (256 - fv), wb = fu * (256 - fv), wc = (256 - fu) * fv, wd = fu * fv;
    auto mix = [&](uint32_t pa, uint32_t pb, uint32_t pc, uint32_t pd) {
        return (pa * wa + pb * wb + pc * wc + pd * wd + 32768) >> 16;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
            mix(a.a, b.a, c.a, d.a)};
}

template <typename Px> inline Rgba ReadPixel(Px p);

template <> inline Rgba ReadPixel<uint16_t>(uint16_t p)
{
    return {Expand5(p >> 11), Expand6((p >> 5) & 63), Expand5(p & 31), 255};
}

template <> inline Rgba ReadPixel<uint32_t>(uint32_t p)
{
    return {(p >> 16) & 255, (p >> 8) & 255, p & 255, 255};
}

template <typename Px> inline Px WritePixel(uint32_t r, uint32_t g, uint32_t b);

template <> inline uint16_t WritePixel<uint16_t>(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

template <> inline uint32_t WritePixel<uint32_t>(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 16) | (g << 8) | b;
}

struct SpanArgs {
    const Setup* s;
    const RenderState* st;
    const TextureInfo* tex;
    void* colorRow;
    uint16_t* depthRow; // null: no depth test
    int row, x0, x1;
};

// One covered run of a row, pixel by pixel in the device's order: depth test; texel or vertex colour;
// alpha; alpha test; fog; blend; colour write; depth write.
template <typename Px, bool kTextured, bool kFog, bool kBlend> void DrawSpan(const SpanArgs& args)
{
    const Setup& s = *args.s;
    const RenderState& st = *args.st;
    const TextureInfo& tex = *args.tex;
    Px* color = static_cast<Px*>(args.colorRow);
    uint16_t* depth = args.depthRow;
    const bool depthTest = depth != nullptr && st.depthTest;
    const bool lessEqual = st.depthCompare == DepthCompare::LessEqual;
    const bool depthWrite = depthTest && st.depthWrite;
    const bool alphaTest = st.alphaTest;
    const uint32_t alphaRef = st.alphaReference;

    const float fx = static_cast<float>(args.x0) - s.refX;
    const float fy = static_cast<float>(args.row) - s.refY;
    auto start = [&](const Plane& p) { return p.at + p.dx * fx + p.dy * fy; };
    const float z0 = start(s.depth), dz = s.depth.dx;
    const float q0 = start(s.q), dq = s.q.dx;

    float uq0 = 0, vq0 = 0;
    bool mixedFilters = false, magBilinear = false, minBilinear = false;
    bool vertexColor = false;
    AlphaSource alphaSource = AlphaSource::Vertex;
    uint32_t factorAlpha = st.textureFactor >> 24;
    if constexpr (kTextured) {
        uq0 = start(s.uq);
        vq0 = start(s.vq);
        magBilinear = st.magFilter == TextureFilter::Bilinear;
        minBilinear = st.minFilter == TextureFilter::Bilinear;
        mixedFilters = magBilinear != minBilinear;
        vertexColor = st.colorSource == ColorSource::Vertex;
        alphaSource = st.alphaSource;
    }
    const bool gouraud = s.gouraud;
    float r0 = 0, g0 = 0, b0 = 0, a0 = 0;
    if (gouraud) {
        r0 = start(s.r);
        g0 = start(s.g);
        b0 = start(s.b);
        a0 = start(s.a);
    }
    const uint32_t flatR = (s.color >> 16) & 255, flatG = (s.color >> 8) & 255, flatB = s.color & 255;
    const uint32_t flatA = s.color >> 24;

    float fogScale = 0, fogEnd = 0;
    uint32_t fogR = 0, fogG = 0, fogB = 0;
    if constexpr (kFog) {
        const float range = st.fogEnd - st.fogStart;
        fogScale = range != 0.0f ? 255.0f / range : 0.0f;
        fogEnd = st.fogEnd;
        fogR = (st.fogColor >> 16) & 255;
        fogG = (st.fogColor >> 8) & 255;
        fogB = st.fogColor & 255;
    }

    for (int x = args.x0; x <= args.x1; ++x) {
        const float t = static_cast<float>(x - args.x0);
        uint32_t zi = 0;
        if (depthTest) {
            const float zf = std::min(std::max(z0 + dz * t, 0.0f), 65535.0f);
            zi = static_cast<uint32_t>(zf + 0.5f);
            if (lessEqual && zi > depth[x])
                continue;
        }

        uint32_t r = flatR, g = flatG, b = flatB, a = flatA;
        if (gouraud) {
            auto ch = [&](float v0, float dv) {
                return static_cast<uint32_t>(std::min(std::max(v0 + dv * t, 0.0f), 255.0f) + 0.5f);
            };
            r = ch(r0, s.r.dx);
            g = ch(g0, s.g.dx);
            b = ch(b0, s.b.dx);
            a = ch(a0, s.a.dx);
        }
        float w = 0;
        if constexpr (kTextured || kFog)
            w = 1.0f / std::max(q0 + dq * t, 1e-30f);
        if constexpr (kTextured) {
            Rgba texel{255, 255, 255, 255};
            if (tex.texels) {
                const float uqx = uq0 + s.uq.dx * t, vqx = vq0 + s.vq.dx * t;
                const float u = uqx * w, v = vqx * w;
                bool bilinear = magBilinear;
                if (mixedFilters) {
                    // Magnified when one screen pixel spans at most one texel along both screen axes.
                    const float q = q0 + dq * t;
                    const float ux = s.uq.dx - u * s.q.dx, vx = s.vq.dx - v * s.q.dx;
                    const float uy = s.uq.dy - u * s.q.dy, vy = s.vq.dy - v * s.q.dy;
                    const bool magnified = std::max(ux * ux + vx * vx, uy * uy + vy * vy) <= q * q;
                    bilinear = magnified ? magBilinear : minBilinear;
                }
                texel = bilinear ? SampleBilinear(tex, u, v) : SamplePoint(tex, u, v);
            }
            if (!vertexColor) {
                r = texel.r;
                g = texel.g;
                b = texel.b;
            }
            if (alphaSource == AlphaSource::Texel)
                a = texel.a;
            else if (alphaSource == AlphaSource::TexelTimesFactor)
                a = Div255(texel.a * factorAlpha);
        }
        if (alphaTest && a <= alphaRef)
            continue;
        if constexpr (kFog) {
            const float f = std::min(std::max((fogEnd - w) * fogScale, 0.0f), 255.0f);
            const uint32_t keep = static_cast<uint32_t>(f + 0.5f);
            r = Div255(r * keep + fogR * (255 - keep));
            g = Div255(g * keep + fogG * (255 - keep));
            b = Div255(b * keep + fogB * (255 - keep));
        }
        if constexpr (kBlend) {
            const Rgba d = ReadPixel<Px>(color[x]);
            r = Div255(r * a + d.r * (255 - a));
            g = Div255(g * a + d.g * (255 - a));
            b = Div255(b * a + d.b * (255 - a));
        }
        color[x] = WritePixel<Px>(r, g, b);
        if (depthWrite)
            depth[x] = static_cast<uint16_t>(zi);
    }
}

using SpanFunction = void (*)(const SpanArgs&);

template <typename Px> SpanFunction ChooseSpan(bool textured, bool fog, bool blend)
{
    static const SpanFunction table[8] = {
        DrawSpan<Px, false, false, false>, DrawSpan<Px, false, false, true>, DrawSpan<Px, false, true, false>,
        DrawSpan<Px, false, true, true>,   DrawSpan<Px, true, false, false>, DrawSpan<Px, true, false, true>,
        DrawSpan<Px, true, true, false>,   DrawSpan<Px, true, true, true>,
    };
    return table[(textured ? 4 : 0) | (fog ? 2 : 0) | (blend ? 1 : 0)];
}

bool IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

} // namespace

void RasterizeRows(const Setup& setup, const RenderState& state, const ColorTarget& color,
                   const DepthTarget* depth, int rowBegin, int rowEnd)
{
    const int first = std::max(rowBegin, setup.top);
    const int last = std::min(rowEnd - 1, setup.bottom);
    if (first > last)
        return;

    TextureInfo tex;
    if (setup.textured && state.texture && !state.texture->IsEmpty()) {
        tex.texels = state.texture->Texels();
        tex.width = state.texture->Width();
        tex.height = state.texture->Height();
        tex.maskU = IsPowerOfTwo(tex.width) ? tex.width - 1 : -1;
        tex.maskV = IsPowerOfTwo(tex.height) ? tex.height - 1 : -1;
    }
    const SpanFunction span = color.format == ColorFormat::Rgb565
                                  ? ChooseSpan<uint16_t>(setup.textured, state.fog, state.blend)
                                  : ChooseSpan<uint32_t>(setup.textured, state.fog, state.blend);
    const size_t pixelBytes = color.format == ColorFormat::Rgb565 ? 2 : 4;

    SpanArgs args{&setup, &state, &tex, nullptr, nullptr, 0, 0, 0};
    for (int row = first; row <= last; ++row) {
        int left, right;
        CoveredSpan(setup, row, left, right);
        if (left > right)
            continue;
        args.row = row;
        args.x0 = left;
        args.x1 = right;
        args.colorRow = static_cast<char*>(color.pixels) + size_t(row) * size_t(color.pitch) * pixelBytes;
        args.depthRow = depth ? depth->depth + size_t(row) * size_t(depth->pitch) : nullptr;
        span(args);
    }
}

} // namespace platform::raster

#include <algorithm>
#include <cmath>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/RasterCore.h"

namespace platform::raster {

namespace {

// Texel coordinates far outside any texture still wrap to something; this keeps the conversion to
// integers defined.
constexpr float kCoordLimit = 134217728.0f; // 2^27 32nds: 2^22 texels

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
    int shiftW = 0;             // log2 of the width, when both sides are powers of two
    bool fastIndex = false;     // both sides powers of two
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
    const TriangleSetup* s;
    const RenderState* st;
    const TextureInfo* tex;
    char* colorBase;
    size_t colorPitchBytes;
    uint16_t* depthBase; // null: no depth test
    size_t depthPitch;
    int targetWidth;
    int firstRow, lastRow;
};

// Pixels are worked in blocks: first everything that is plain arithmetic on the block (depth, the
// perspective division, texel coordinates, the filter choice), in fixed-size loops the compiler turns
// into vector code; then the per-pixel work in the device's order: depth test; texel or vertex colour;
// alpha; alpha test; fog; blend; colour write; depth write.
constexpr int kBlock = 8;

// Texel coordinates carry 5 bits of fraction: the bilinear weights step in 32nds of a texel.
constexpr int kFracBits = 5;
constexpr int kFrac = 1 << kFracBits;

// A texel spread into 16-bit fields (blue, green, red, alpha from the low end), so that the four
// texels of a bilinear sample are weighted and summed with one multiply each.
inline uint64_t Spread(uint32_t t)
{
    const uint64_t x = t;
    return (x & 0x1F) | ((x << 11) & 0x1F0000ull) | ((x << 22) & 0x1F00000000ull) |
           ((x << 33) & (1ull << 48));
}

// A sum of spread texels weighted to 1024 back to 8-bit channels; a lone texel keeps its exact colour.
inline uint32_t Channel8(uint64_t field)
{
    return static_cast<uint32_t>((field >> 7) + (field >> 12));
}

inline uint64_t BilinearSum(const TextureInfo& t, int su, int sv)
{
    const uint32_t fu = su & (kFrac - 1), fv = sv & (kFrac - 1);
    const int iu = su >> kFracBits, iv = sv >> kFracBits;
    const int u0 = WrapU(t, iu), u1 = WrapU(t, iu + 1);
    const int v0 = WrapV(t, iv), v1 = WrapV(t, iv + 1);
    const uint16_t* row0 = t.texels + v0 * t.width;
    const uint16_t* row1 = t.texels + v1 * t.width;
    return Spread(row0[u0]) * ((kFrac - fu) * (kFrac - fv)) + Spread(row0[u1]) * (fu * (kFrac - fv)) +
           Spread(row1[u0]) * ((kFrac - fu) * fv) + Spread(row1[u1]) * (fu * fv);
}

inline Rgba FilterBilinear(const TextureInfo& t, int su, int sv)
{
    const uint64_t sum = BilinearSum(t, su, sv);
    const uint32_t alpha = static_cast<uint32_t>(sum >> 48);
    return {Channel8((sum >> 32) & 0xFFFF), Channel8((sum >> 16) & 0xFFFF), Channel8(sum & 0xFFFF),
            (alpha * 255 + 512) >> 10};
}

#if defined(__SSE2__)
inline __m128i Gather4(const uint16_t* texels, const int32_t* index)
{
    return _mm_setr_epi32(texels[index[0]], texels[index[1]], texels[index[2]], texels[index[3]]);
}

// 32-bit lanes holding 16-bit values to four packed 16-bit values.
inline __m128i Pack16(__m128i v)
{
    const __m128i bias = _mm_set1_epi32(0x8000);
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(v, bias), _mm_sub_epi32(v, bias));
    return _mm_xor_si128(packed, _mm_set1_epi16(static_cast<short>(0x8000)));
}

// Four pixels of the common textured case at once: the same results as the pixel-by-pixel path.
inline void PlainQuad(const uint16_t* texels, const int32_t* zi, const int32_t* bilinear, const int32_t* pidx,
                      const int32_t* i00, const int32_t* i10, const int32_t* i01, const int32_t* i11,
                      const uint32_t* w00, const uint32_t* w10, const uint32_t* w01, const uint32_t* w11,
                      bool texelAlphaIgnored, bool alphaTest, uint32_t alphaRef, int lanes, uint16_t* color,
                      uint16_t* depth)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i z = _mm_load_si128(reinterpret_cast<const __m128i*>(zi));
    const __m128i oldDepth16 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(depth));
    const __m128i oldDepth = _mm_unpacklo_epi16(oldDepth16, zero);
    // Lanes past the span keep what they hold.
    const __m128i outside = _mm_cmpgt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(lanes - 1));
    __m128i fail = _mm_or_si128(_mm_cmpgt_epi32(z, oldDepth), outside);
    if (_mm_movemask_epi8(fail) == 0xFFFF)
        return;
    const __m128i useBilinear =
        _mm_cmpgt_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(bilinear)), zero);
    const int bilinearLanes = _mm_movemask_ps(_mm_castsi128_ps(useBilinear));
    const __m128i m5 = _mm_set1_epi32(31);
    __m128i pixel = zero, alpha = zero;
    if (bilinearLanes != 0xF) {
        const __m128i t = Gather4(texels, pidx);
        pixel = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(t, _mm_set1_epi32(0x7FE0)), 1),
                                          _mm_and_si128(_mm_srli_epi32(t, 4), _mm_set1_epi32(0x20))),
                             _mm_and_si128(t, m5));
        alpha = _mm_sub_epi32(zero, _mm_srli_epi32(t, 15)); // 0 or all ones
        alpha = _mm_and_si128(alpha, _mm_set1_epi32(255));
    }
    if (bilinearLanes != 0) {
        __m128i r = zero, g = zero, b = zero, a = zero;
        const int32_t* corners[4] = {i00, i10, i01, i11};
        const uint32_t* weights[4] = {w00, w10, w01, w11};
        for (int c = 0; c < 4; ++c) {
            const __m128i t = Gather4(texels, corners[c]);
            const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(weights[c]));
            r = _mm_add_epi32(r, _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(t, 10), m5), w));
            g = _mm_add_epi32(g, _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(t, 5), m5), w));
            b = _mm_add_epi32(b, _mm_mullo_epi16(_mm_and_si128(t, m5), w));
            a = _mm_add_epi32(a, _mm_mullo_epi16(_mm_srli_epi32(t, 15), w));
        }
        auto channel8 = [](__m128i f) { return _mm_add_epi32(_mm_srli_epi32(f, 7), _mm_srli_epi32(f, 12)); };
        const __m128i fp = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(channel8(r), 3), 11),
                                                     _mm_slli_epi32(_mm_srli_epi32(channel8(g), 2), 5)),
                                        _mm_srli_epi32(channel8(b), 3));
        const __m128i fa =
            _mm_srli_epi32(_mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(a, 8), a), _mm_set1_epi32(512)), 10);
        pixel = _mm_or_si128(_mm_and_si128(useBilinear, fp), _mm_andnot_si128(useBilinear, pixel));
        alpha = _mm_or_si128(_mm_and_si128(useBilinear, fa), _mm_andnot_si128(useBilinear, alpha));
    }
    if (texelAlphaIgnored)
        alpha = _mm_set1_epi32(255);
    if (alphaTest)
        fail = _mm_or_si128(fail, _mm_cmplt_epi32(alpha, _mm_set1_epi32(static_cast<int>(alphaRef) + 1)));
    const __m128i fail16 = _mm_packs_epi32(fail, fail);
    const __m128i oldColor = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(color));
    const __m128i newColor =
        _mm_or_si128(_mm_and_si128(fail16, oldColor), _mm_andnot_si128(fail16, Pack16(pixel)));
    const __m128i newDepth =
        _mm_or_si128(_mm_and_si128(fail16, oldDepth16), _mm_andnot_si128(fail16, Pack16(z)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(color), newColor);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(depth), newDepth);
}
#endif

template <typename Px, bool kTextured, bool kFog, bool kBlend> void DrawRows(const SpanArgs& args)
{
    const TriangleSetup& s = *args.s;
    const RenderState& st = *args.st;
    const TextureInfo& tex = *args.tex;
    const bool depthTest = args.depthBase != nullptr && st.depthTest;
    const bool lessEqual = st.depthCompare == DepthCompare::LessEqual;
    const bool depthWrite = depthTest && st.depthWrite;
    const bool alphaTest = st.alphaTest;
    const uint32_t alphaRef = st.alphaReference;
    const float dz = s.depth.dx, dq = s.q.dx;
    float duq = 0, dvq = 0;
    bool mixedFilters = false, magBilinear = false, minBilinear = false;
    bool vertexColor = false;
    AlphaSource alphaSource = AlphaSource::Vertex;
    const uint32_t factorAlpha = st.textureFactor >> 24;
    if constexpr (kTextured) {
        duq = s.uq.dx;
        dvq = s.vq.dx;
        magBilinear = st.magFilter == TextureFilter::Bilinear;
        minBilinear = st.minFilter == TextureFilter::Bilinear;
        mixedFilters = magBilinear != minBilinear;
        vertexColor = st.colorSource == ColorSource::Vertex;
        alphaSource = st.alphaSource;
    }
    const bool gouraud = s.gouraud;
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
    const bool plainTextured = kTextured && tex.texels && !gouraud && !vertexColor && depthTest &&
                               lessEqual && depthWrite && alphaSource != AlphaSource::TexelTimesFactor;
    const bool texelAlphaIgnored = alphaSource == AlphaSource::Vertex;
    // Derivatives of the texel coordinates times rhw, for the magnification test.
    const float qdx = s.q.dx, qdy = s.q.dy;
    const float uqdx = s.uq.dx, uqdy = s.uq.dy, vqdx = s.vq.dx, vqdy = s.vq.dy;

    alignas(32) int32_t zi[kBlock];
    alignas(32) int32_t su[kBlock];
    alignas(32) int32_t sv[kBlock];
    alignas(32) int32_t bilinear[kBlock];
    alignas(32) int32_t i00[kBlock], i10[kBlock], i01[kBlock], i11[kBlock], pidx[kBlock];
    alignas(32) uint32_t w00[kBlock], w10[kBlock], w01[kBlock], w11[kBlock];
    alignas(32) float wv[kBlock];
    alignas(32) uint32_t fogKeep[kBlock];

    SpanWalker walker(s, args.firstRow);
    for (int row = args.firstRow; row <= args.lastRow; ++row) {
        int x0, x1;
        walker.Next(x0, x1);
        if (x0 > x1)
            continue;
        Px* color = reinterpret_cast<Px*>(args.colorBase + size_t(row) * args.colorPitchBytes);
        uint16_t* depth = args.depthBase ? args.depthBase + size_t(row) * args.depthPitch : nullptr;
        const float fx = static_cast<float>(x0) - s.refX;
        const float fy = static_cast<float>(row) - s.refY;
        auto start = [&](const Plane& p) { return p.at + p.dx * fx + p.dy * fy; };
        const float z0 = start(s.depth), q0 = start(s.q);
        float uq0 = 0, vq0 = 0;
        if constexpr (kTextured) {
            uq0 = start(s.uq);
            vq0 = start(s.vq);
        }
        float r0 = 0, g0 = 0, b0 = 0, a0 = 0;
        if (gouraud) {
            r0 = start(s.r);
            g0 = start(s.g);
            b0 = start(s.b);
            a0 = start(s.a);
        }
        for (int bx = x0; bx <= x1; bx += kBlock) {
            const int count = std::min(kBlock, x1 - bx + 1);
            const float tb = static_cast<float>(bx - x0);
#if defined(__SSE2__)
            for (int half = 0; half < count; half += 4) {
                const __m128 t =
                    _mm_add_ps(_mm_set1_ps(tb + static_cast<float>(half)), _mm_setr_ps(0, 1, 2, 3));
                const __m128 zf = _mm_min_ps(
                    _mm_max_ps(_mm_add_ps(_mm_set1_ps(z0), _mm_mul_ps(_mm_set1_ps(dz), t)), _mm_setzero_ps()),
                    _mm_set1_ps(65535.0f));
                _mm_store_si128(reinterpret_cast<__m128i*>(zi + half),
                                _mm_cvttps_epi32(_mm_add_ps(zf, _mm_set1_ps(0.5f))));
                if constexpr (kTextured || kFog) {
                    const __m128 q = _mm_add_ps(_mm_set1_ps(q0), _mm_mul_ps(_mm_set1_ps(dq), t));
                    const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), _mm_max_ps(q, _mm_set1_ps(1e-30f)));
                    _mm_store_ps(wv + half, w);
                    if constexpr (kTextured) {
                        const __m128 u =
                            _mm_mul_ps(_mm_add_ps(_mm_set1_ps(uq0), _mm_mul_ps(_mm_set1_ps(duq), t)), w);
                        const __m128 v =
                            _mm_mul_ps(_mm_add_ps(_mm_set1_ps(vq0), _mm_mul_ps(_mm_set1_ps(dvq), t)), w);
                        // 32nds of a texel, measured from texel centres; clamped far outside any texture
                        // so that the conversion stays defined; rounded down.
                        auto toFixed = [](__m128 c) {
                            __m128 f = _mm_sub_ps(_mm_mul_ps(c, _mm_set1_ps(float(kFrac))),
                                                  _mm_set1_ps(float(kFrac / 2)));
                            f = _mm_min_ps(_mm_max_ps(f, _mm_set1_ps(-kCoordLimit)),
                                           _mm_set1_ps(kCoordLimit));
                            const __m128i i = _mm_cvttps_epi32(f);
                            const __m128 above = _mm_cmpgt_ps(_mm_cvtepi32_ps(i), f);
                            return _mm_add_epi32(i, _mm_castps_si128(above));
                        };
                        const __m128i su4 = toFixed(u), sv4 = toFixed(v);
                        _mm_store_si128(reinterpret_cast<__m128i*>(su + half), su4);
                        _mm_store_si128(reinterpret_cast<__m128i*>(sv + half), sv4);
                        int bilinearLanes;
                        if (mixedFilters) {
                            // Magnified when one screen pixel spans at most one texel along both axes.
                            const __m128 ux = _mm_sub_ps(_mm_set1_ps(uqdx), _mm_mul_ps(u, _mm_set1_ps(qdx)));
                            const __m128 vx = _mm_sub_ps(_mm_set1_ps(vqdx), _mm_mul_ps(v, _mm_set1_ps(qdx)));
                            const __m128 uy = _mm_sub_ps(_mm_set1_ps(uqdy), _mm_mul_ps(u, _mm_set1_ps(qdy)));
                            const __m128 vy = _mm_sub_ps(_mm_set1_ps(vqdy), _mm_mul_ps(v, _mm_set1_ps(qdy)));
                            const __m128 spread =
                                _mm_max_ps(_mm_add_ps(_mm_mul_ps(ux, ux), _mm_mul_ps(vx, vx)),
                                           _mm_add_ps(_mm_mul_ps(uy, uy), _mm_mul_ps(vy, vy)));
                            const __m128 magnified = _mm_cmple_ps(spread, _mm_mul_ps(q, q));
                            const __m128i mag = _mm_castps_si128(magnified);
                            const __m128i pick =
                                _mm_or_si128(_mm_and_si128(mag, _mm_set1_epi32(magBilinear)),
                                             _mm_andnot_si128(mag, _mm_set1_epi32(minBilinear)));
                            _mm_store_si128(reinterpret_cast<__m128i*>(bilinear + half), pick);
                            bilinearLanes =
                                _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(pick, _mm_setzero_si128())));
                        } else {
                            _mm_store_si128(reinterpret_cast<__m128i*>(bilinear + half),
                                            _mm_set1_epi32(magBilinear));
                            bilinearLanes = magBilinear ? 0xF : 0;
                        }
                        if (tex.fastIndex) {
                            // Texel indices and weights, wrapped, for both filters.
                            const __m128i mu = _mm_set1_epi32(tex.maskU), mv = _mm_set1_epi32(tex.maskV);
                            const __m128i shift = _mm_cvtsi32_si128(tex.shiftW), one = _mm_set1_epi32(1);
                            const __m128i iu = _mm_srai_epi32(su4, kFracBits),
                                          iv = _mm_srai_epi32(sv4, kFracBits);
                            const __m128i u0 = _mm_and_si128(iu, mu),
                                          u1 = _mm_and_si128(_mm_add_epi32(iu, one), mu);
                            const __m128i v0 = _mm_sll_epi32(_mm_and_si128(iv, mv), shift);
                            const __m128i v1 =
                                _mm_sll_epi32(_mm_and_si128(_mm_add_epi32(iv, one), mv), shift);
                            if (bilinearLanes != 0) {
                                _mm_store_si128(reinterpret_cast<__m128i*>(i00 + half),
                                                _mm_add_epi32(v0, u0));
                                _mm_store_si128(reinterpret_cast<__m128i*>(i10 + half),
                                                _mm_add_epi32(v0, u1));
                                _mm_store_si128(reinterpret_cast<__m128i*>(i01 + half),
                                                _mm_add_epi32(v1, u0));
                                _mm_store_si128(reinterpret_cast<__m128i*>(i11 + half),
                                                _mm_add_epi32(v1, u1));
                                const __m128i fracMask = _mm_set1_epi32(kFrac - 1),
                                              full = _mm_set1_epi32(kFrac);
                                const __m128i fu = _mm_and_si128(su4, fracMask),
                                              fv = _mm_and_si128(sv4, fracMask);
                                const __m128i gu = _mm_sub_epi32(full, fu), gv = _mm_sub_epi32(full, fv);
                                // The products fit in 16 bits, so a 16-bit multiply serves.
                                _mm_store_si128(reinterpret_cast<__m128i*>(w00 + half),
                                                _mm_mullo_epi16(gu, gv));
                                _mm_store_si128(reinterpret_cast<__m128i*>(w10 + half),
                                                _mm_mullo_epi16(fu, gv));
                                _mm_store_si128(reinterpret_cast<__m128i*>(w01 + half),
                                                _mm_mullo_epi16(gu, fv));
                                _mm_store_si128(reinterpret_cast<__m128i*>(w11 + half),
                                                _mm_mullo_epi16(fu, fv));
                            }
                            if (bilinearLanes != 0xF) {
                                const __m128i halfTexel = _mm_set1_epi32(kFrac / 2);
                                const __m128i pu = _mm_and_si128(
                                    _mm_srai_epi32(_mm_add_epi32(su4, halfTexel), kFracBits), mu);
                                const __m128i pv = _mm_sll_epi32(
                                    _mm_and_si128(_mm_srai_epi32(_mm_add_epi32(sv4, halfTexel), kFracBits),
                                                  mv),
                                    shift);
                                _mm_store_si128(reinterpret_cast<__m128i*>(pidx + half),
                                                _mm_add_epi32(pv, pu));
                            }
                        }
                    }
                }
            }
#else
            for (int i = 0; i < kBlock; ++i) {
                const float t = tb + static_cast<float>(i);
                const float zf = std::min(std::max(z0 + dz * t, 0.0f), 65535.0f);
                zi[i] = static_cast<int32_t>(zf + 0.5f);
                if constexpr (kTextured || kFog) {
                    const float q = q0 + dq * t;
                    const float w = 1.0f / std::max(q, 1e-30f);
                    wv[i] = w;
                    if constexpr (kTextured) {
                        const float u = (uq0 + duq * t) * w, v = (vq0 + dvq * t) * w;
                        auto toFixed = [](float c) {
                            const float f = std::min(
                                std::max(c * float(kFrac) - float(kFrac / 2), -kCoordLimit), kCoordLimit);
                            const int32_t i = static_cast<int32_t>(f);
                            return i - (f < static_cast<float>(i));
                        };
                        su[i] = toFixed(u);
                        sv[i] = toFixed(v);
                        const float ux = uqdx - u * qdx, vx = vqdx - v * qdx;
                        const float uy = uqdy - u * qdy, vy = vqdy - v * qdy;
                        const bool magnified = std::max(ux * ux + vx * vx, uy * uy + vy * vy) <= q * q;
                        bilinear[i] = mixedFilters ? (magnified ? magBilinear : minBilinear) : magBilinear;
                    }
                }
            }
#endif
            if constexpr (kFog) {
                for (int i = 0; i < count; ++i) {
                    const float f = std::min(std::max((fogEnd - wv[i]) * fogScale, 0.0f), 255.0f);
                    fogKeep[i] = static_cast<uint32_t>(f + 0.5f);
                }
            }

            if constexpr (kTextured && !kFog && !kBlend && std::is_same_v<Px, uint16_t>) {
                if (plainTextured) {
                    // The common case, straight from texels to 565 pixels.
                    const uint16_t* texels = tex.texels;
                    int first = 0;
#if defined(__SSE2__)
                    if (tex.fastIndex) {
                        // A short last group still goes four at a time while the row has room for it.
                        for (; first < count; first += 4) {
                            const int lanes = std::min(4, count - first);
                            if (lanes < 4 && bx + first + 4 > args.targetWidth)
                                break;
                            PlainQuad(texels, zi + first, bilinear + first, pidx + first, i00 + first,
                                      i10 + first, i01 + first, i11 + first, w00 + first, w10 + first,
                                      w01 + first, w11 + first, texelAlphaIgnored, alphaTest, alphaRef, lanes,
                                      reinterpret_cast<uint16_t*>(color) + bx + first, depth + bx + first);
                        }
                    }
#endif
                    for (int i = first; i < count; ++i) {
                        const int x = bx + i;
                        if (static_cast<uint32_t>(zi[i]) > depth[x])
                            continue;
                        uint32_t pixel, alpha;
                        if (bilinear[i]) {
                            const uint64_t sum =
                                tex.fastIndex
                                    ? Spread(texels[i00[i]]) * w00[i] + Spread(texels[i10[i]]) * w10[i] +
                                          Spread(texels[i01[i]]) * w01[i] + Spread(texels[i11[i]]) * w11[i]
                                    : BilinearSum(tex, su[i], sv[i]);
                            pixel = ((Channel8((sum >> 32) & 0xFFFF) >> 3) << 11) |
                                    ((Channel8((sum >> 16) & 0xFFFF) >> 2) << 5) |
                                    (Channel8(sum & 0xFFFF) >> 3);
                            alpha = (static_cast<uint32_t>(sum >> 48) * 255 + 512) >> 10;
                        } else {
                            uint32_t t;
                            if (tex.fastIndex) {
                                t = texels[pidx[i]];
                            } else {
                                const int iu = WrapU(tex, (su[i] + kFrac / 2) >> kFracBits);
                                const int iv = WrapV(tex, (sv[i] + kFrac / 2) >> kFracBits);
                                t = texels[iv * tex.width + iu];
                            }
                            pixel = ((t & 0x7FE0) << 1) | ((t >> 4) & 0x20) | (t & 0x1F);
                            alpha = (t & 0x8000) ? 255 : 0;
                        }
                        if (texelAlphaIgnored)
                            alpha = 255;
                        if (alphaTest && alpha <= alphaRef)
                            continue;
                        color[x] = static_cast<Px>(pixel);
                        depth[x] = static_cast<uint16_t>(zi[i]);
                    }
                    continue;
                }
            }
            for (int i = 0; i < count; ++i) {
                const int x = bx + i;
                if (depthTest && lessEqual && static_cast<uint32_t>(zi[i]) > depth[x])
                    continue;
                uint32_t r = flatR, g = flatG, b = flatB, a = flatA;
                if (gouraud) {
                    const float t = tb + static_cast<float>(i);
                    auto ch = [t](float c0, float dc) {
                        return static_cast<uint32_t>(std::min(std::max(c0 + dc * t, 0.0f), 255.0f) + 0.5f);
                    };
                    r = ch(r0, s.r.dx);
                    g = ch(g0, s.g.dx);
                    b = ch(b0, s.b.dx);
                    a = ch(a0, s.a.dx);
                }
                if constexpr (kTextured) {
                    Rgba texel{255, 255, 255, 255};
                    if (tex.texels) {
                        if (bilinear[i]) {
                            texel = FilterBilinear(tex, su[i], sv[i]);
                        } else {
                            const int iu = WrapU(tex, (su[i] + kFrac / 2) >> kFracBits);
                            const int iv = WrapV(tex, (sv[i] + kFrac / 2) >> kFracBits);
                            texel = DecodeTexel(tex.texels[iv * tex.width + iu]);
                        }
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
                    const uint32_t keep = fogKeep[i];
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
                    depth[x] = static_cast<uint16_t>(zi[i]);
            }
        }
    }
}

using SpanFunction = void (*)(const SpanArgs&);

template <typename Px> SpanFunction ChooseSpan(bool textured, bool fog, bool blend)
{
    static const SpanFunction table[8] = {
        DrawRows<Px, false, false, false>, DrawRows<Px, false, false, true>, DrawRows<Px, false, true, false>,
        DrawRows<Px, false, true, true>,   DrawRows<Px, true, false, false>, DrawRows<Px, true, false, true>,
        DrawRows<Px, true, true, false>,   DrawRows<Px, true, true, true>,
    };
    return table[(textured ? 4 : 0) | (fog ? 2 : 0) | (blend ? 1 : 0)];
}

bool IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

} // namespace

namespace {
InstructionSet gInstructionSet = InstructionSet::Sse2;
} // namespace

bool UseInstructionSet(InstructionSet set)
{
    if (set != InstructionSet::Sse2)
        return false;
    gInstructionSet = set;
    return true;
}

InstructionSet ActiveInstructionSet()
{
    return gInstructionSet;
}

void RasterizeRows(const TriangleSetup& setup, const RenderState& state, const ColorTarget& color,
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
#if defined(__SSE2__)
        // The index arrays are filled by the vector code only.
        tex.fastIndex = tex.maskU >= 0 && tex.maskV >= 0;
#endif
        tex.shiftW = __builtin_ctz(static_cast<unsigned>(tex.width));
    }
    const SpanFunction span = color.format == ColorFormat::Rgb565
                                  ? ChooseSpan<uint16_t>(setup.textured, state.fog, state.blend)
                                  : ChooseSpan<uint32_t>(setup.textured, state.fog, state.blend);
    const size_t pixelBytes = color.format == ColorFormat::Rgb565 ? 2 : 4;
    const SpanArgs args{&setup,
                        &state,
                        &tex,
                        static_cast<char*>(color.pixels),
                        size_t(color.pitch) * pixelBytes,
                        depth ? depth->depth : nullptr,
                        depth ? size_t(depth->pitch) : 0,
                        color.width,
                        first,
                        last};
    span(args);
}

} // namespace platform::raster

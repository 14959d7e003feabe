#pragma once
// Private to the rasterizer: the pixel loops behind RasterizeRows. Each file that includes this builds
// them for one instruction set, in the namespace KESTRIN_RASTER_SET names; every set draws the same
// pixels. KESTRIN_RASTER_AVX2 set to 1 lets the loops use that set's instructions.
#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if KESTRIN_RASTER_AVX2
#include <immintrin.h>
#endif

#include "platform/RasterConstants.h"
#include "platform/RasterCore.h"

namespace platform::raster::KESTRIN_RASTER_SET {

namespace {

#if defined(__SSE2__)
inline __m128 Const4(const float (&c)[8])
{
    return _mm_load_ps(c);
}

inline __m128i Const4(const int32_t (&c)[8])
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(c));
}

inline __m128i Const8(const int16_t (&c)[8])
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(c));
}
#endif

#if KESTRIN_RASTER_AVX2
inline __m256 Const8(const float (&c)[8])
{
    return _mm256_load_ps(c);
}

inline __m256i Const8(const int32_t (&c)[8])
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(c));
}
#endif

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

// Pixels are worked in blocks: first everything that is plain arithmetic on the block (depth, the
// perspective division, texel coordinates, the filter choice), in fixed-size loops the compiler turns
// into vector code; then the per-pixel work in the device's order: depth test; texel or vertex colour;
// alpha; alpha test; fog; blend; colour write; depth write.
constexpr int kBlock = 8;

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
#if KESTRIN_RASTER_AVX2
// Eight 16-bit texels by their indices: 32 bits are read at each texel and the low half kept (a
// texture keeps a spare texel past its last, so the read stays inside it).
inline __m128i Gather8(const uint16_t* texels, const int32_t* index)
{
    const __m256i v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(texels),
                                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index)), 2);
    const __m256i low = _mm256_and_si256(v, _mm256_set1_epi32(0xFFFF));
    return _mm_packus_epi32(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1));
}

// The texels of the lanes in use (the indices of the others are not worked out): four when a short
// span needs no more, else eight.
inline __m128i Gather(const uint16_t* texels, const int32_t* index, int lanes)
{
    if (lanes > 4)
        return Gather8(texels, index);
    const __m128i v = _mm_i32gather_epi32(reinterpret_cast<const int*>(texels),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(index)), 2);
    return _mm_packus_epi32(_mm_and_si128(v, _mm_set1_epi32(0xFFFF)), _mm_setzero_si128());
}
#else
// Eight 16-bit texels by their indices.
inline __m128i Gather8(const uint16_t* texels, const int32_t* index)
{
    __m128i v = _mm_cvtsi32_si128(texels[index[0]]);
    v = _mm_insert_epi16(v, texels[index[1]], 1);
    v = _mm_insert_epi16(v, texels[index[2]], 2);
    v = _mm_insert_epi16(v, texels[index[3]], 3);
    v = _mm_insert_epi16(v, texels[index[4]], 4);
    v = _mm_insert_epi16(v, texels[index[5]], 5);
    v = _mm_insert_epi16(v, texels[index[6]], 6);
    v = _mm_insert_epi16(v, texels[index[7]], 7);
    return v;
}

// The texels of the lanes in use (the indices of the others are not worked out): four when a short
// span needs no more, else eight.
inline __m128i Gather(const uint16_t* texels, const int32_t* index, int lanes)
{
    if (lanes > 4)
        return Gather8(texels, index);
    __m128i v = _mm_cvtsi32_si128(texels[index[0]]);
    v = _mm_insert_epi16(v, texels[index[1]], 1);
    v = _mm_insert_epi16(v, texels[index[2]], 2);
    return _mm_insert_epi16(v, texels[index[3]], 3);
}
#endif

// Eight 32-bit values below 32768 into 16-bit lanes.
inline __m128i Narrow8(const int32_t* p)
{
    return _mm_packs_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(p)),
                           _mm_load_si128(reinterpret_cast<const __m128i*>(p + 4)));
}

inline __m128i Narrow8(const uint32_t* p)
{
    return Narrow8(reinterpret_cast<const int32_t*>(p));
}

// Eight 32-bit values of 0..65535 into 16-bit lanes.
inline __m128i NarrowUnsigned8(const int32_t* p)
{
    const __m128i bias = _mm_set1_epi32(0x8000);
    const __m128i lo = _mm_sub_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), bias);
    const __m128i hi = _mm_sub_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(p + 4)), bias);
    return _mm_xor_si128(_mm_packs_epi32(lo, hi), Const8(kRowConstants.sign));
}

inline __m128i Select16(__m128i mask, __m128i yes, __m128i no)
{
#if KESTRIN_RASTER_AVX2
    // The masks are whole lanes, so the byte blend picks the same. Written out: the compiler turns the
    // intrinsic into a comparison of the mask with zero before the blend.
    __m128i out;
    __asm__("vpblendvb %3, %2, %1, %0" : "=x"(out) : "x"(no), "xm"(yes), "x"(mask));
    return out;
#else
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
#endif
}

// x / 255 rounded, in 16-bit lanes, for x up to 255 * 255.
inline __m128i Div255x8(__m128i x)
{
    x = _mm_add_epi16(x, Const8(kRowConstants.half255));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// 5-bit channels to 8 bits, as Expand5 does.
inline __m128i Expand5x8(__m128i c)
{
    return _mm_or_si128(_mm_slli_epi16(c, 3), _mm_srli_epi16(c, 2));
}

// 6-bit channels to 8 bits, as Expand6 does.
inline __m128i Expand6x8(__m128i c)
{
    return _mm_or_si128(_mm_slli_epi16(c, 2), _mm_srli_epi16(c, 4));
}

// 8-bit channels into 565 pixels, as WritePixel does.
inline __m128i Pack565(__m128i r, __m128i g, __m128i b)
{
    return _mm_or_si128(
        _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11), _mm_slli_epi16(_mm_srli_epi16(g, 2), 5)),
        _mm_srli_epi16(b, 3));
}

// The fog mixed into 8-bit channels, keep (0..255, in 32-bit lanes) of each pixel's own colour kept.
__attribute__((always_inline)) inline void MixFog(const uint32_t* keepLanes, int fogR, int fogG, int fogB,
                                                  __m128i& r, __m128i& g, __m128i& b)
{
    const __m128i keep = Narrow8(keepLanes);
    const __m128i give = _mm_sub_epi16(Const8(kRowConstants.byteMax), keep);
    auto mix = [&](__m128i c, int f) {
        return Div255x8(
            _mm_add_epi16(_mm_mullo_epi16(c, keep), _mm_mullo_epi16(_mm_set1_epi16(short(f)), give)));
    };
    r = mix(r, fogR);
    g = mix(g, fogG);
    b = mix(b, fogB);
}

struct OctetBlock {
    const uint16_t* texels;
    // The first split lanes are filtered bilinearly when firstBilinear, the rest when secondBilinear.
    bool firstBilinear, secondBilinear;
    int split;
    const int32_t *pidx, *i00, *i10, *i01, *i11;
    const uint32_t *w00, *w10, *w01, *w11, *fogKeep;
};

// The lanes from n on, all bits set, for n of 0..8.
alignas(16) constexpr int16_t kLanesFrom[kBlock + 1][kBlock] = {
    {-1, -1, -1, -1, -1, -1, -1, -1}, {0, -1, -1, -1, -1, -1, -1, -1}, {0, 0, -1, -1, -1, -1, -1, -1},
    {0, 0, 0, -1, -1, -1, -1, -1},    {0, 0, 0, 0, -1, -1, -1, -1},    {0, 0, 0, 0, 0, -1, -1, -1},
    {0, 0, 0, 0, 0, 0, -1, -1},       {0, 0, 0, 0, 0, 0, 0, -1},       {0, 0, 0, 0, 0, 0, 0, 0}};

inline __m128i LanesFrom(int n)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kLanesFrom[n]));
}

// The lanes of an octet that draw nothing: their depth fails the less-or-equal test (compared
// unsigned, through the sign flip) or they lie past the span's last lane.
inline __m128i DepthFailMask(__m128i z, __m128i oldDepth, int lanes)
{
    const __m128i sign = Const8(kRowConstants.sign);
    return _mm_or_si128(_mm_cmpgt_epi16(_mm_xor_si128(z, sign), _mm_xor_si128(oldDepth, sign)),
                        LanesFrom(lanes));
}

// A whole block's depths in 16-bit lanes and the lanes that draw nothing, worked out once for the
// hidden-block test and the eight-pixel loops.
struct DepthOctet {
    __m128i z, fail;
};

// The texel colours of an octet's lanes, point sampled or filtered bilinearly as each lane's filter
// says: 8-bit channels, and alpha in 1024ths. Bilinear sums fit 16 bits: a 5-bit channel times
// weights adding up to 1024. The same values as DecodeTexel and FilterBilinear give, alpha aside.
struct TexelOctet {
    __m128i r, g, b, a;
};

__attribute__((always_inline)) inline TexelOctet FilteredTexels(const OctetBlock& o, int lanes)
{
    const __m128i useBilinear =
        Select16(LanesFrom(o.split), _mm_set1_epi16(static_cast<short>(-int(o.secondBilinear))),
                 _mm_set1_epi16(static_cast<short>(-int(o.firstBilinear))));
    const int bilinearMask = _mm_movemask_epi8(useBilinear);
    const __m128i m5 = _mm_set1_epi16(31);
    const __m128i zero = _mm_setzero_si128();
    __m128i r = zero, g = zero, b = zero, a = zero;
    if (bilinearMask != 0xFFFF) {
        const __m128i t = Gather(o.texels, o.pidx, lanes);
        r = Expand5x8(_mm_and_si128(_mm_srli_epi16(t, 10), m5));
        g = Expand5x8(_mm_and_si128(_mm_srli_epi16(t, 5), m5));
        b = Expand5x8(_mm_and_si128(t, m5));
        a = _mm_and_si128(_mm_srai_epi16(t, 15), _mm_set1_epi16(1024));
    }
    if (bilinearMask != 0) {
        __m128i rs = zero, gs = zero, bs = zero, as = zero;
        const int32_t* corners[4] = {o.i00, o.i10, o.i01, o.i11};
        const uint32_t* weights[4] = {o.w00, o.w10, o.w01, o.w11};
        for (int c = 0; c < 4; ++c) {
            const __m128i t = Gather(o.texels, corners[c], lanes);
            const __m128i w = Narrow8(weights[c]);
            rs = _mm_add_epi16(rs, _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(t, 10), m5), w));
            gs = _mm_add_epi16(gs, _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(t, 5), m5), w));
            bs = _mm_add_epi16(bs, _mm_mullo_epi16(_mm_and_si128(t, m5), w));
            as = _mm_add_epi16(as, _mm_and_si128(_mm_srai_epi16(t, 15), w));
        }
        auto channel8 = [](__m128i f) { return _mm_add_epi16(_mm_srli_epi16(f, 7), _mm_srli_epi16(f, 12)); };
        r = Select16(useBilinear, channel8(rs), r);
        g = Select16(useBilinear, channel8(gs), g);
        b = Select16(useBilinear, channel8(bs), b);
        a = Select16(useBilinear, as, a);
    }
    return {r, g, b, a};
}

// Eight pixels of the common textured case (depth test and write, texel colour, optional alpha test
// and fog) in 16-bit lanes: the same results as the pixel-by-pixel path. Alpha is kept in 1024ths and
// tested against alphaMinimum, the least sum whose 8-bit alpha passes the alpha test.
template <bool kFog>
__attribute__((always_inline)) inline void
TexturedOctet(const OctetBlock& o, const DepthOctet& d, int lanes, bool alphaTest, __m128i alphaMinimum,
              bool texelAlphaIgnored, int fogR, int fogG, int fogB, uint16_t* color, uint16_t* depth)
{
    const __m128i z = d.z;
    __m128i fail = d.fail;
    if (!kFog && !o.firstBilinear && !o.secondBilinear) {
        // Point samples unfogged: a 5-bit channel widened to 8 bits and cut back to 5 is itself, and
        // green's sixth bit is its top bit again, so the 565 pixel comes straight from the texel: red
        // and green one place up (the texel's alpha bit drops out), blue back down where it was, and
        // green's top bit below it.
        const __m128i t = Gather(o.texels, o.pidx, lanes);
        if (alphaTest) {
            const __m128i whole = Const8(kRowConstants.alphaOne);
            const __m128i a = texelAlphaIgnored ? whole : _mm_and_si128(_mm_srai_epi16(t, 15), whole);
            fail = _mm_or_si128(fail, _mm_cmplt_epi16(a, alphaMinimum));
        }
#if KESTRIN_RASTER_AVX2
        // By shifts alone: the masks would each be built in a register.
        const __m128i blue = _mm_srli_epi16(_mm_slli_epi16(t, 11), 11);
        const __m128i greenTop = _mm_slli_epi16(_mm_srli_epi16(_mm_slli_epi16(t, 6), 15), 5);
        const __m128i pixel = _mm_or_si128(_mm_sub_epi16(_mm_slli_epi16(t, 1), blue), greenTop);
#else
        // By masks: each shift would take a copy first.
        const __m128i pixel =
            _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(t, _mm_set1_epi16(0x7FE0)), 1),
                                      _mm_and_si128(_mm_srli_epi16(t, 4), _mm_set1_epi16(0x20))),
                         _mm_and_si128(t, _mm_set1_epi16(0x1F)));
#endif
        const __m128i oldColor = _mm_loadu_si128(reinterpret_cast<const __m128i*>(color));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(color), Select16(fail, oldColor, pixel));
        const __m128i oldDepth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(depth), Select16(fail, oldDepth, z));
        return;
    }
    const TexelOctet texel = FilteredTexels(o, lanes);
    __m128i r = texel.r, g = texel.g, b = texel.b, a = texel.a;
    if (texelAlphaIgnored)
        a = _mm_set1_epi16(1024);
    if (alphaTest)
        fail = _mm_or_si128(fail, _mm_cmplt_epi16(a, alphaMinimum));
    if constexpr (kFog)
        MixFog(o.fogKeep, fogR, fogG, fogB, r, g, b);
    const __m128i oldColor = _mm_loadu_si128(reinterpret_cast<const __m128i*>(color));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(color), Select16(fail, oldColor, Pack565(r, g, b)));
    const __m128i oldDepth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(depth), Select16(fail, oldDepth, z));
}

// What an octet of a textured triangle needs beyond its texels, worked out once a triangle.
struct ShadeTerms {
    AlphaSource alphaSource;
    bool alphaTest, depthTest, depthWrite;
    __m128i alphaPass;   // the alpha test's reference plus one: lanes below it fail
    __m128i flatAlpha;   // the triangle's own alpha, taken when the texels' is not
    __m128i factorAlpha; // the texture factor's alpha, for texel times factor
    int fogR, fogG, fogB;
};

// Eight pixels of any other textured triangle drawn into 565 pixels with the texel colour and no
// Gouraud shading: the depth test when on (less or equal), texel or triangle alpha, the alpha test,
// fog, blending with what the target holds, and the depth write when on, in 16-bit lanes and with the
// same arithmetic as the pixel-by-pixel path. fail: the lanes the depth test or the span's end
// leaves alone; z: the block's depths, read only when the depth is written.
template <bool kFog, bool kBlend>
__attribute__((always_inline)) inline void ShadedOctet(const OctetBlock& o, __m128i fail, __m128i z,
                                                       int lanes, const ShadeTerms& t, uint16_t* color,
                                                       uint16_t* depth)
{
    const TexelOctet texel = FilteredTexels(o, lanes);
    __m128i r = texel.r, g = texel.g, b = texel.b, a = t.flatAlpha;
    if (t.alphaSource != AlphaSource::Vertex) {
        // (alpha * 255 + 512) >> 10 in 32-bit lanes: the product outgrows 16 bits.
        const __m128i zero = _mm_setzero_si128(), times = _mm_set1_epi32(255), half = _mm_set1_epi32(512);
        const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi16(texel.a, zero), times);
        const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi16(texel.a, zero), times);
        a = _mm_packs_epi32(_mm_srli_epi32(_mm_add_epi32(low, half), 10),
                            _mm_srli_epi32(_mm_add_epi32(high, half), 10));
        if (t.alphaSource == AlphaSource::TexelTimesFactor)
            a = Div255x8(_mm_mullo_epi16(a, t.factorAlpha));
    }
    if (t.alphaTest)
        fail = _mm_or_si128(fail, _mm_cmplt_epi16(a, t.alphaPass));
    // Lanes that all fail leave the target as it was. So do clear lanes when blending without writing
    // the depth: 255 times a colour, divided by 255 and rounded, is that colour.
    __m128i unchanged = fail;
    if (kBlend && !t.depthWrite)
        unchanged = _mm_or_si128(unchanged, _mm_cmpeq_epi16(a, _mm_setzero_si128()));
    if (_mm_movemask_epi8(unchanged) == 0xFFFF)
        return;
    if constexpr (kFog)
        MixFog(o.fogKeep, t.fogR, t.fogG, t.fogB, r, g, b);
    const __m128i oldColor = _mm_loadu_si128(reinterpret_cast<const __m128i*>(color));
    if constexpr (kBlend) {
        // Every product and sum stays within 255 * 255, so 16-bit lanes hold them whole.
        const __m128i m5 = _mm_set1_epi16(31);
        const __m128i dr = Expand5x8(_mm_srli_epi16(oldColor, 11));
        const __m128i dg = Expand6x8(_mm_and_si128(_mm_srli_epi16(oldColor, 5), _mm_set1_epi16(63)));
        const __m128i db = Expand5x8(_mm_and_si128(oldColor, m5));
        const __m128i rest = _mm_sub_epi16(Const8(kRowConstants.byteMax), a);
        auto over = [&](__m128i c, __m128i d) {
            return Div255x8(_mm_add_epi16(_mm_mullo_epi16(c, a), _mm_mullo_epi16(d, rest)));
        };
        r = over(r, dr);
        g = over(g, dg);
        b = over(b, db);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(color), Select16(fail, oldColor, Pack565(r, g, b)));
    if (t.depthWrite) {
        const __m128i oldDepth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(depth), Select16(fail, oldDepth, z));
    }
}
#endif

#if defined(__SSE2__)
// Eight pixels of one flat colour with the depth test and write: the same results as the
// pixel-by-pixel path.
inline void FlatOctet(const DepthOctet& d, uint16_t pixel, uint16_t* color, uint16_t* depth)
{
    const __m128i z = d.z, fail = d.fail;
    const __m128i oldDepth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth));
    const __m128i oldColor = _mm_loadu_si128(reinterpret_cast<const __m128i*>(color));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(color),
                     Select16(fail, oldColor, _mm_set1_epi16(static_cast<short>(pixel))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(depth), Select16(fail, oldDepth, z));
}
#else
struct DepthOctet {};
#endif

// Texel coordinates in 32nds of a texel from texel centres, clamped far outside any texture so that
// the conversion to integers stays defined.
inline float TexelFixed(float c)
{
    return std::min(std::max(c * float(kFrac) - float(kFrac / 2), -kCoordLimit), kCoordLimit);
}

// 1 / n for the steps across n pixels: a multiplication where a division would stall.
constexpr float kInverseSteps[kBlock + 1] = {0.0f,     1.0f,     1.0f / 2, 1.0f / 3, 1.0f / 4,
                                             1.0f / 5, 1.0f / 6, 1.0f / 7, 1.0f / 8};

// Blocks whose perspective points are worked out together.
constexpr int kGroupBlocks = 32;

// Rounds down, for values well inside the range of int32_t.
inline int32_t FloorToInt(float f)
{
    const int32_t i = static_cast<int32_t>(f);
    return i - (static_cast<float>(i) > f);
}

// Lanes of start + step * i >> 8 for the eight pixels of a block. Built in registers and stored whole,
// so that the vector loads that read them back are served straight from the stores.
inline void StepLanes(int32_t start, int32_t step, int32_t add, int32_t* out)
{
#if defined(__SSE2__)
    const __m128i lo = _mm_add_epi32(_mm_set1_epi32(start), _mm_setr_epi32(0, step, 2 * step, 3 * step));
    const __m128i hi = _mm_add_epi32(lo, _mm_set1_epi32(4 * step));
    _mm_store_si128(reinterpret_cast<__m128i*>(out),
                    _mm_add_epi32(_mm_srai_epi32(lo, 8), _mm_set1_epi32(add)));
    _mm_store_si128(reinterpret_cast<__m128i*>(out + 4),
                    _mm_add_epi32(_mm_srai_epi32(hi, 8), _mm_set1_epi32(add)));
#else
    for (int i = 0; i < kBlock; ++i)
        out[i] = ((start + step * i) >> 8) + add;
#endif
}

// A block's texel coordinates stepped evenly from its first pixel's value fa to fb, reach pixels
// further on, and rounded down; every lane of the block gets one. The first pixel's value is exact.
inline void AffineSteps(float fa, float fb, int reach, int lanes, int32_t* out)
{
    const float step = (fb - fa) * kInverseSteps[reach];
#if KESTRIN_RASTER_AVX2
    // Every lane: the ones past the span are never drawn, and rounding down directly is exact.
    (void)lanes;
    const __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 f = _mm256_min_ps(
        _mm256_max_ps(_mm256_add_ps(_mm256_set1_ps(fa), _mm256_mul_ps(_mm256_set1_ps(step), lane)),
                      Const8(kRowConstants.coordLow)),
        Const8(kRowConstants.coordHigh));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out), _mm256_cvttps_epi32(_mm256_floor_ps(f)));
#elif defined(__SSE2__)
    const __m128 base = _mm_set1_ps(fa), stride = _mm_set1_ps(step);
    const __m128 low = Const4(kRowConstants.coordLow), high = Const4(kRowConstants.coordHigh);
    // Only the lanes in use: the others are never read.
    for (int half = 0; half < lanes; half += 4) {
        const __m128 lane = _mm_add_ps(_mm_set1_ps(static_cast<float>(half)), _mm_setr_ps(0, 1, 2, 3));
        const __m128 f = _mm_min_ps(_mm_max_ps(_mm_add_ps(base, _mm_mul_ps(stride, lane)), low), high);
        const __m128i i = _mm_cvttps_epi32(f);
        const __m128 above = _mm_cmpgt_ps(_mm_cvtepi32_ps(i), f);
        _mm_store_si128(reinterpret_cast<__m128i*>(out + half), _mm_add_epi32(i, _mm_castps_si128(above)));
    }
#else
    for (int i = 0; i < lanes; ++i)
        out[i] = FloorToInt(std::min(std::max(fa + step * static_cast<float>(i), -kCoordLimit), kCoordLimit));
#endif
}

// The fog's share of the pixel colour kept (0..255) over a block, stepped from its first pixel's
// unclamped value to kb, reach pixels further on.
inline void FogSteps(float ka, float kb, int reach, uint32_t* out)
{
    ka = std::min(std::max(ka, -32768.0f), 32768.0f);
    kb = std::min(std::max(kb, -32768.0f), 32768.0f);
    const int32_t start = FloorToInt(ka * 256.0f + 0.5f);
    const int32_t s = FloorToInt((kb - ka) * kInverseSteps[reach] * 256.0f + 0.5f);
    int32_t* lanes = reinterpret_cast<int32_t*>(out);
    StepLanes(start + 128, s, 0, lanes);
#if defined(__SSE2__)
    for (int half = 0; half < kBlock; half += 4) {
        __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + half));
        v = _mm_andnot_si128(_mm_cmplt_epi32(v, _mm_setzero_si128()), v);
        const __m128i most = Const4(kRowConstants.byteMax32);
        const __m128i above = _mm_cmpgt_epi32(v, most);
        v = _mm_or_si128(_mm_andnot_si128(above, v), _mm_and_si128(above, most));
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes + half), v);
    }
#else
    for (int i = 0; i < kBlock; ++i)
        lanes[i] = std::min(std::max(lanes[i], 0), 255);
#endif
}

#if KESTRIN_RASTER_AVX2
// Depth sums clamped to 16 bits and rounded, stored as 32-bit lanes and left packed in octet.
inline void StoreDepthLanes(__m256 sums, int32_t* zi, DepthOctet& octet)
{
    const __m256 zf = _mm256_min_ps(_mm256_max_ps(sums, _mm256_setzero_ps()), Const8(kRowConstants.depthMax));
    const __m256i z = _mm256_cvttps_epi32(_mm256_add_ps(zf, Const8(kRowConstants.half)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(zi), z);
    octet.z = _mm_packus_epi32(_mm256_castsi256_si128(z), _mm256_extracti128_si256(z, 1));
}
#elif defined(__SSE2__)
// Four depth sums clamped to 16 bits and rounded, stored as 32-bit lanes.
inline void StoreDepthLanes(__m128 sums, int32_t* zi)
{
    const __m128 zf = _mm_min_ps(_mm_max_ps(sums, _mm_setzero_ps()), Const4(kRowConstants.depthMax));
    _mm_store_si128(reinterpret_cast<__m128i*>(zi),
                    _mm_cvttps_epi32(_mm_add_ps(zf, Const4(kRowConstants.half))));
}
#else
inline int32_t DepthLane(float sum)
{
    return static_cast<int32_t>(std::min(std::max(sum, 0.0f), 65535.0f) + 0.5f);
}
#endif

// The depths of a block's pixels, rounded to 16 bits; lanes past count are left as they are, or filled too.
// With AVX2 the 16-bit lanes are left in octet as well.
inline void DepthLanes(float z0, float dz, float tb, int count, int32_t* zi, DepthOctet& octet)
{
#if KESTRIN_RASTER_AVX2
    (void)count;
    const __m256 t = _mm256_add_ps(_mm256_set1_ps(tb), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
    StoreDepthLanes(_mm256_add_ps(_mm256_set1_ps(z0), _mm256_mul_ps(_mm256_set1_ps(dz), t)), zi, octet);
#elif defined(__SSE2__)
    (void)octet;
    for (int half = 0; half < count; half += 4) {
        const __m128 t = _mm_add_ps(_mm_set1_ps(tb + static_cast<float>(half)), _mm_setr_ps(0, 1, 2, 3));
        StoreDepthLanes(_mm_add_ps(_mm_set1_ps(z0), _mm_mul_ps(_mm_set1_ps(dz), t)), zi + half);
    }
#else
    (void)octet;
    for (int i = 0; i < count; ++i)
        zi[i] = DepthLane(z0 + dz * (tb + static_cast<float>(i)));
#endif
}

// dz times each lane's place in a block, worked out once a triangle for the blocks that start a row.
inline void DepthSteps(float dz, float* out)
{
#if KESTRIN_RASTER_AVX2
    _mm256_store_ps(out, _mm256_mul_ps(_mm256_set1_ps(dz), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7)));
#elif defined(__SSE2__)
    const __m128 d = _mm_set1_ps(dz);
    _mm_store_ps(out, _mm_mul_ps(d, _mm_setr_ps(0, 1, 2, 3)));
    _mm_store_ps(out + 4, _mm_mul_ps(d, _mm_setr_ps(4, 5, 6, 7)));
#else
    for (int i = 0; i < kBlock; ++i)
        out[i] = dz * static_cast<float>(i);
#endif
}

// DepthLanes for a block that starts its row (tb = 0, where each lane's place is exact), from the
// triangle's DepthSteps: the same values, without forming the products again each row.
inline void FirstDepthLanes(float z0, const float* dzSteps, int count, int32_t* zi, DepthOctet& octet)
{
#if KESTRIN_RASTER_AVX2
    (void)count;
    StoreDepthLanes(_mm256_add_ps(_mm256_set1_ps(z0), _mm256_load_ps(dzSteps)), zi, octet);
#elif defined(__SSE2__)
    (void)octet;
    for (int half = 0; half < count; half += 4)
        StoreDepthLanes(_mm_add_ps(_mm_set1_ps(z0), _mm_load_ps(dzSteps + half)), zi + half);
#else
    (void)octet;
    for (int i = 0; i < count; ++i)
        zi[i] = DepthLane(z0 + dzSteps[i]);
#endif
}

// Whether every pixel of a block fails a less-or-equal depth test: such a block draws nothing, so its
// texel work is skipped. wholeBlock: the target row has room for all eight lanes; then the block's
// 16-bit depths and failing lanes are left in octet for the eight-pixel loops.
inline bool Hidden(const int32_t* zi, const uint16_t* depth, int count, bool wholeBlock, DepthOctet& octet)
{
#if defined(__SSE2__)
    if (wholeBlock) {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth));
#if !KESTRIN_RASTER_AVX2
        octet.z = NarrowUnsigned8(zi);
#endif
        octet.fail = DepthFailMask(octet.z, old, count);
        return _mm_movemask_epi8(octet.fail) == 0xFFFF;
    }
#else
    (void)wholeBlock;
    (void)octet;
#endif
    for (int i = 0; i < count; ++i)
        if (static_cast<uint32_t>(zi[i]) <= depth[i])
            return false;
    return true;
}

// The filter of each lane: the first split lanes take one choice, the rest the other.
inline void FilterLanes(bool first, bool second, int split, int32_t* out)
{
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi32(first), b = _mm_set1_epi32(second), at = _mm_set1_epi32(split);
    const __m128i lo = _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), at);
    const __m128i hi = _mm_cmplt_epi32(_mm_setr_epi32(4, 5, 6, 7), at);
    _mm_store_si128(reinterpret_cast<__m128i*>(out),
                    _mm_or_si128(_mm_and_si128(lo, a), _mm_andnot_si128(lo, b)));
    _mm_store_si128(reinterpret_cast<__m128i*>(out + 4),
                    _mm_or_si128(_mm_and_si128(hi, a), _mm_andnot_si128(hi, b)));
#else
    for (int i = 0; i < kBlock; ++i)
        out[i] = i < split ? first : second;
#endif
}

// The covered columns of successive rows. With AVX2, a compact triangle at most 16 columns wide takes
// them from its edge functions at each column of the row: a pixel is covered where all three are at
// least 0, and a row's covered pixels are one run, so its first and last set lanes are its span. The
// same answers as CoveredSpan, without the walker's per-edge set-up and 64-bit stepping. Other
// triangles, and every triangle without AVX2 (whose 128-bit lanes would take more work a row than
// the walker), take the walker.
class RowSpans {
  public:
    RowSpans(const TriangleSetup& s, int firstRow) : left_(s.left)
    {
#if KESTRIN_RASTER_AVX2
        const int width = s.right - s.left + 1;
        if (s.compact && width <= kLanes) {
            laneMask_ = (1u << width) - 1;
            for (int e = 0; e < 3; ++e) {
                const int64_t A = s.edgeA[e], B = s.edgeB[e];
                // A level edge was settled by the set-up's first and last rows: it holds on every row.
                if (A == 0)
                    continue;
                // Small, though its terms need not be.
                const int64_t at = (A * s.left + B * firstRow) * kSub + s.edgeC[e];
                // Built in place: a copy of the pair goes through the stack in 128-bit halves.
                Lanes& lanes = lanes_[sloped_];
                SetLanes(lanes, static_cast<int32_t>(at), static_cast<int32_t>(A * kSub));
                // An upright edge's values do not change from row to row: its columns are settled once.
                if (B == 0) {
                    laneMask_ &= ~SignBits(lanes.low, lanes.high);
                    continue;
                }
                step_[sloped_++] = static_cast<int32_t>(B * kSub);
            }
            // Three points with two level or upright edges lie on one line, which the set-up turns
            // away; should one come, an edge that holds everywhere keeps the row loop's work defined.
            if (sloped_ == 0)
                SetLanes(lanes_[sloped_++], 0, 0);
            return;
        }
#endif
        walker_.emplace(s, firstRow);
    }

    // Inline: called once a row.
    void Next(int& left, int& right)
    {
#if KESTRIN_RASTER_AVX2
        if (!walker_) {
            // Every triangle has a sloping edge, and most small ones have only one or two.
            __m256i low = lanes_[0].low, high = lanes_[0].high;
            Step(lanes_[0], step_[0]);
            if (sloped_ > 1) {
                low = _mm256_or_si256(low, lanes_[1].low);
                high = _mm256_or_si256(high, lanes_[1].high);
                Step(lanes_[1], step_[1]);
                if (sloped_ > 2) {
                    low = _mm256_or_si256(low, lanes_[2].low);
                    high = _mm256_or_si256(high, lanes_[2].high);
                    Step(lanes_[2], step_[2]);
                }
            }
            const uint32_t covered = ~SignBits(low, high) & laneMask_;
            if (covered == 0) {
                left = left_;
                right = left_ - 1;
                return;
            }
            left = left_ + __builtin_ctz(covered);
            right = left_ + 31 - __builtin_clz(covered);
            return;
        }
#endif
        walker_->Next(left, right);
    }

  private:
#if KESTRIN_RASTER_AVX2
    static constexpr int kLanes = 16;
    struct Lanes {
        __m256i low, high;
    };
    static void SetLanes(Lanes& out, int32_t start, int32_t across)
    {
        const __m256i low = _mm256_add_epi32(
            _mm256_set1_epi32(start),
            _mm256_mullo_epi32(_mm256_set1_epi32(across), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
        out.low = low;
        out.high = _mm256_add_epi32(low, _mm256_set1_epi32(across * 8));
    }
    // The lanes where an edge value is negative.
    static uint32_t SignBits(__m256i low, __m256i high)
    {
        return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(low))) |
               static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(high))) << 8;
    }
    static void Step(Lanes& l, int32_t step)
    {
        const __m256i s = _mm256_set1_epi32(step);
        l.low = _mm256_add_epi32(l.low, s);
        l.high = _mm256_add_epi32(l.high, s);
    }
    // The sloping edges, sloped_ of them.
    Lanes lanes_[3];
    int32_t step_[3] = {};
    int sloped_ = 0;
    uint32_t laneMask_ = 0;
#endif
    [[maybe_unused]] int left_; // read by the AVX2 lanes only
    std::optional<SpanWalker> walker_;
};

// kPlain: the caller has found the common textured case (see PlainTextured): every block takes the
// eight-pixel loop, so the loops are built with those conditions settled.
template <typename Px, bool kTextured, bool kFog, bool kBlend, bool kPlain = false>
void DrawRows(const SpanArgs& args)
{
    static_assert(!kPlain || (std::is_same_v<Px, uint16_t> && kTextured && !kBlend));
    const TriangleSetup& s = *args.s;
    const RenderState& st = *args.st;
    const TextureInfo& tex = *args.tex;
    const bool depthTest = kPlain || (args.depthBase != nullptr && st.depthTest);
    const bool lessEqual = kPlain || st.depthCompare == DepthCompare::LessEqual;
    const bool depthWrite = kPlain || (depthTest && st.depthWrite);
    const bool fastIndex = kPlain || tex.fastIndex;
    // Whether the target row has room for a whole block from x.
    auto roomForBlock = [&](int x) { return kPlain || x + kBlock <= args.targetWidth; };
    // A block whose pixels all fail this test draws nothing.
    const bool earlyDepth = depthTest && lessEqual;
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
        vertexColor = !kPlain && st.colorSource == ColorSource::Vertex;
        alphaSource = st.alphaSource;
    }
    const bool gouraud = !kPlain && s.gouraud;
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
    const bool eightAtOnce = kPlain || args.eightAtOnce;
    const bool plainTextured =
        kPlain || (eightAtOnce && kTextured && tex.texels && !gouraud && !vertexColor && depthTest &&
                   lessEqual && depthWrite && alphaSource != AlphaSource::TexelTimesFactor);
    const bool texelAlphaIgnored = alphaSource == AlphaSource::Vertex;
    [[maybe_unused]] const bool plainFlat =
        eightAtOnce && !kTextured && !gouraud && depthTest && lessEqual && depthWrite;
    // Every other textured triangle with the texel colour and no Gouraud shading into 565 pixels, its
    // depths tested less or equal or not at all.
    [[maybe_unused]] const bool shadedTextured = eightAtOnce && std::is_same_v<Px, uint16_t> && kTextured &&
                                                 tex.texels && !gouraud && !vertexColor &&
                                                 (!depthTest || lessEqual);
    // A flat colour passes or fails the alpha test everywhere at once.
    const bool flatPasses = !alphaTest || flatA > alphaRef;
    const uint16_t flatPixel = static_cast<uint16_t>(WritePixel<uint16_t>(flatR, flatG, flatB));
    // The least bilinear alpha sum (in 1024ths) whose 8-bit alpha, (sum * 255 + 512) >> 10, passes.
    const int alphaMinimum = ((static_cast<int>(alphaRef) + 1) * 1024 - 512 + 254) / 255;
    // Derivatives of the texel coordinates times rhw, for the magnification test.
    const float qdx = s.q.dx, qdy = s.q.dy;
    const float uqdx = s.uq.dx, uqdy = s.uq.dy, vqdx = s.vq.dx, vqdy = s.vq.dy;

    alignas(32) int32_t zi[kBlock];
    alignas(32) float dzSteps[kBlock];
    DepthSteps(dz, dzSteps);
    alignas(32) int32_t su[kBlock];
    alignas(32) int32_t sv[kBlock];
    alignas(32) int32_t bilinear[kBlock];
    alignas(32) int32_t i00[kBlock], i10[kBlock], i01[kBlock], i11[kBlock], pidx[kBlock];
    // Zeroed, though every weight read has been written: the compiler cannot see that.
    alignas(32) uint32_t w00[kBlock] = {}, w10[kBlock] = {}, w01[kBlock] = {}, w11[kBlock] = {};
    alignas(32) uint32_t fogKeep[kBlock];
    // The perspective points of a group of blocks: texel coordinates in 32nds, the fog's share kept,
    // and whether the texture is magnified there.
    alignas(16) float pointU[kGroupBlocks + 4], pointV[kGroupBlocks + 4];
    alignas(16) float pointFog[kGroupBlocks + 4];
    alignas(16) int32_t pointMagnified[kGroupBlocks + 4];

#if defined(__SSE2__)
    // Depth, rhw and the two texel coordinates over rhw, side by side.
    const __m128 planeAt =
        _mm_setr_ps(s.depth.at, s.q.at, kTextured ? s.uq.at : 0.0f, kTextured ? s.vq.at : 0.0f);
    const __m128 planeDx =
        _mm_setr_ps(s.depth.dx, s.q.dx, kTextured ? s.uq.dx : 0.0f, kTextured ? s.vq.dx : 0.0f);
    const __m128 planeDy =
        _mm_setr_ps(s.depth.dy, s.q.dy, kTextured ? s.uq.dy : 0.0f, kTextured ? s.vq.dy : 0.0f);
    // The two texel coordinates' steps, each over a pair of lanes, for the rows of one block.
    const __m128 pairDx = _mm_shuffle_ps(planeDx, planeDx, _MM_SHUFFLE(3, 3, 2, 2));
    const __m128 pairDy = _mm_shuffle_ps(planeDy, planeDy, _MM_SHUFFLE(3, 3, 2, 2));
    // The texture's wrap masks and row shift and the alpha test's least sum, spread once.
#if KESTRIN_RASTER_AVX2
    const __m256i wrapU = _mm256_set1_epi32(tex.maskU), wrapV = _mm256_set1_epi32(tex.maskV);
#else
    const __m128i wrapU = _mm_set1_epi32(tex.maskU), wrapV = _mm_set1_epi32(tex.maskV);
#endif
    const __m128i rowShift = _mm_cvtsi32_si128(tex.shiftW);
    const __m128i alphaMinimumLanes = _mm_set1_epi16(static_cast<short>(alphaMinimum));
    const ShadeTerms shadeTerms{alphaSource,
                                alphaTest,
                                depthTest,
                                depthWrite,
                                _mm_set1_epi16(static_cast<short>(alphaRef + 1)),
                                _mm_set1_epi16(static_cast<short>(flatA)),
                                _mm_set1_epi16(static_cast<short>(factorAlpha)),
                                int(fogR),
                                int(fogG),
                                int(fogB)};
    // The triangle's steps and fog terms over four lanes, spread once rather than on every row.
    const struct {
        __m128 dq, qdx, qdy, duq, dvq, uqdx, vqdx, uqdy, vqdy, fogEnd, fogScale;
    } lanes{_mm_set1_ps(dq),   _mm_set1_ps(qdx),    _mm_set1_ps(qdy),     _mm_set1_ps(duq),
            _mm_set1_ps(dvq),  _mm_set1_ps(uqdx),   _mm_set1_ps(vqdx),    _mm_set1_ps(uqdy),
            _mm_set1_ps(vqdy), _mm_set1_ps(fogEnd), _mm_set1_ps(fogScale)};
#endif
    RowSpans walker(s, args.firstRow);
    // Set by the hidden-block test of each whole block, which comes before its eight-pixel loops.
    DepthOctet depthOctet{};
    // Row starts stepped rather than multiplied; a missing depth target stays null (its pitch is 0).
    char* colorRow = args.colorBase + size_t(args.firstRow) * args.colorPitchBytes;
    uint16_t* depthRow = args.depthBase ? args.depthBase + size_t(args.firstRow) * args.depthPitch : nullptr;
    // Copied out of the arguments, which the compiler would otherwise read through their pointer again
    // on every row.
    const size_t colorPitchBytes = args.colorPitchBytes, depthPitch = args.depthPitch;
    const int lastRow = args.lastRow;
    for (int row = args.firstRow; row <= lastRow;
         ++row, colorRow += colorPitchBytes, depthRow += depthPitch) {
        int x0, x1;
        walker.Next(x0, x1);
        if (x0 > x1)
            continue;
        Px* color = reinterpret_cast<Px*>(colorRow);
        uint16_t* depth = depthRow;
        const float fx = static_cast<float>(x0) - s.refX;
        const float fy = static_cast<float>(row) - s.refY;
        auto start = [&](const Plane& p) { return p.at + p.dx * fx + p.dy * fy; };
#if defined(__SSE2__)
        // The four common planes' values at the row's first pixel, each worked as start() works it.
        const __m128 starts = _mm_add_ps(_mm_add_ps(planeAt, _mm_mul_ps(planeDx, _mm_set1_ps(fx))),
                                         _mm_mul_ps(planeDy, _mm_set1_ps(fy)));
        const float z0 = _mm_cvtss_f32(starts);
#else
        const float z0 = start(s.depth);
#endif
        // The other values are worked out once the row is known to show.
        auto rowStarts = [&](float& q0, float& uq0, float& vq0, float& r0, float& g0, float& b0, float& a0)
            __attribute__((always_inline))
        {
#if defined(__SSE2__)
            q0 = _mm_cvtss_f32(_mm_shuffle_ps(starts, starts, 1));
            if constexpr (kTextured) {
                uq0 = _mm_cvtss_f32(_mm_shuffle_ps(starts, starts, 2));
                vq0 = _mm_cvtss_f32(_mm_shuffle_ps(starts, starts, 3));
            }
#else
            q0 = start(s.q);
            if constexpr (kTextured) {
                uq0 = start(s.uq);
                vq0 = start(s.vq);
            }
#endif
            if (gouraud) {
                r0 = start(s.r);
                g0 = start(s.g);
                b0 = start(s.b);
                a0 = start(s.a);
            }
        };
        // Most rows of a small triangle are one or two blocks: those cases get their own copies of the
        // loops with the block count a constant, so that the group and point bookkeeping folds away.
        auto drawRow = [&](auto blockCount) __attribute__((always_inline))
        {
            const int blocks = blockCount;
            constexpr bool kOneBlock = std::is_same_v<decltype(blockCount), std::integral_constant<int, 1>>;
#if defined(__SSE2__)
            constexpr bool kPairedEnds = kOneBlock && kTextured;
#else
            constexpr bool kPairedEnds = false;
#endif
            if constexpr (kOneBlock) {
                // A row of one block is tested against the depths before its perspective is worked out.
                FirstDepthLanes(z0, dzSteps, x1 - x0 + 1, zi, depthOctet);
                if (earlyDepth && Hidden(zi, depth + x0, x1 - x0 + 1, roomForBlock(x0), depthOctet))
                    return;
            }
            float q0 = 0, uq0 = 0, vq0 = 0, r0 = 0, g0 = 0, b0 = 0, a0 = 0;
            rowStarts(q0, uq0, vq0, r0, g0, b0, a0);
            // With the ends paired, whether the texture is magnified at the row's first and last pixel.
            [[maybe_unused]] int pairedMagnified = 0;
            for (int group = 0; group < blocks; group += kGroupBlocks) {
                const int groupBlocks = std::min(kGroupBlocks, blocks - group);
                if constexpr (kTextured || kFog) {
                    // Perspective is corrected at every block's first pixel and at the row's last pixel,
                    // four points at a time, and stepped in fixed point between.
                    auto pointT = [&](int k) {
                        return group + k < blocks ? static_cast<float>((group + k) * kBlock)
                                                  : static_cast<float>(x1 - x0);
                    };
#if defined(__SSE2__)
                    if constexpr (kPairedEnds) {
                        // A row of one block needs the perspective at its two ends only: u takes the low
                        // pair of lanes and v the high pair, every lane worked as the loop below works it.
                        const float end = static_cast<float>(x1 - x0);
                        const __m128 t = _mm_setr_ps(0.0f, end, 0.0f, end);
                        const __m128 q = _mm_add_ps(_mm_set1_ps(q0), _mm_mul_ps(lanes.dq, t));
                        const __m128 w =
                            _mm_div_ps(Const4(kRowConstants.one), _mm_max_ps(q, Const4(kRowConstants.tiny)));
                        if constexpr (kFog)
                            _mm_store_ps(pointFog, _mm_mul_ps(_mm_sub_ps(lanes.fogEnd, w), lanes.fogScale));
                        const __m128 uv =
                            _mm_mul_ps(_mm_add_ps(_mm_shuffle_ps(starts, starts, _MM_SHUFFLE(3, 3, 2, 2)),
                                                  _mm_mul_ps(pairDx, t)),
                                       w);
                        const __m128 f = _mm_sub_ps(_mm_mul_ps(uv, Const4(kRowConstants.frac)),
                                                    Const4(kRowConstants.halfFrac));
                        _mm_store_ps(pointU, _mm_min_ps(_mm_max_ps(f, Const4(kRowConstants.coordLow)),
                                                        Const4(kRowConstants.coordHigh)));
                        if (mixedFilters) {
                            const __m128 x = _mm_sub_ps(pairDx, _mm_mul_ps(uv, lanes.qdx));
                            const __m128 y = _mm_sub_ps(pairDy, _mm_mul_ps(uv, lanes.qdy));
                            const __m128 xx = _mm_mul_ps(x, x), yy = _mm_mul_ps(y, y);
                            // Across (u then v) at both ends, then down.
                            const __m128 sums = _mm_add_ps(_mm_movelh_ps(xx, yy), _mm_movehl_ps(yy, xx));
                            const __m128 spread = _mm_max_ps(sums, _mm_movehl_ps(sums, sums));
                            pairedMagnified = _mm_movemask_ps(_mm_cmple_ps(spread, _mm_mul_ps(q, q)));
                        }
                    }
#endif
                    for (int k = 0; k <= groupBlocks && !kPairedEnds; k += 4) {
#if defined(__SSE2__)
                        const __m128 t = _mm_setr_ps(pointT(k), pointT(k + 1), pointT(k + 2), pointT(k + 3));
                        const __m128 q = _mm_add_ps(_mm_set1_ps(q0), _mm_mul_ps(lanes.dq, t));
                        const __m128 w =
                            _mm_div_ps(Const4(kRowConstants.one), _mm_max_ps(q, Const4(kRowConstants.tiny)));
                        if constexpr (kFog)
                            _mm_store_ps(pointFog + k,
                                         _mm_mul_ps(_mm_sub_ps(lanes.fogEnd, w), lanes.fogScale));
                        if constexpr (kTextured) {
                            const __m128 u =
                                _mm_mul_ps(_mm_add_ps(_mm_set1_ps(uq0), _mm_mul_ps(lanes.duq, t)), w);
                            const __m128 v =
                                _mm_mul_ps(_mm_add_ps(_mm_set1_ps(vq0), _mm_mul_ps(lanes.dvq, t)), w);
                            auto fixed = [](__m128 c) {
                                const __m128 f = _mm_sub_ps(_mm_mul_ps(c, Const4(kRowConstants.frac)),
                                                            Const4(kRowConstants.halfFrac));
                                return _mm_min_ps(_mm_max_ps(f, Const4(kRowConstants.coordLow)),
                                                  Const4(kRowConstants.coordHigh));
                            };
                            _mm_store_ps(pointU + k, fixed(u));
                            _mm_store_ps(pointV + k, fixed(v));
                            if (mixedFilters) {
                                const __m128 ux = _mm_sub_ps(lanes.uqdx, _mm_mul_ps(u, lanes.qdx));
                                const __m128 vx = _mm_sub_ps(lanes.vqdx, _mm_mul_ps(v, lanes.qdx));
                                const __m128 uy = _mm_sub_ps(lanes.uqdy, _mm_mul_ps(u, lanes.qdy));
                                const __m128 vy = _mm_sub_ps(lanes.vqdy, _mm_mul_ps(v, lanes.qdy));
                                const __m128 spread =
                                    _mm_max_ps(_mm_add_ps(_mm_mul_ps(ux, ux), _mm_mul_ps(vx, vx)),
                                               _mm_add_ps(_mm_mul_ps(uy, uy), _mm_mul_ps(vy, vy)));
                                _mm_store_si128(reinterpret_cast<__m128i*>(pointMagnified + k),
                                                _mm_castps_si128(_mm_cmple_ps(spread, _mm_mul_ps(q, q))));
                            }
                        }
#else
                        for (int i = k; i < k + 4; ++i) {
                            const float t = pointT(i);
                            const float q = q0 + dq * t;
                            const float w = 1.0f / std::max(q, 1e-30f);
                            if constexpr (kFog)
                                pointFog[i] = (fogEnd - w) * fogScale;
                            if constexpr (kTextured) {
                                const float u = (uq0 + duq * t) * w, v = (vq0 + dvq * t) * w;
                                pointU[i] = TexelFixed(u);
                                pointV[i] = TexelFixed(v);
                                if (mixedFilters) {
                                    const float ux = uqdx - u * qdx, vx = vqdx - v * qdx;
                                    const float uy = uqdy - u * qdy, vy = vqdy - v * qdy;
                                    pointMagnified[i] =
                                        std::max(ux * ux + vx * vx, uy * uy + vy * vy) <= q * q ? -1 : 0;
                                }
                            }
                        }
#endif
                    }
                }
                for (int j = 0; j < groupBlocks; ++j) {
                    const int bx = x0 + (group + j) * kBlock;
                    const int count = std::min(kBlock, x1 - bx + 1);
                    const float tb = static_cast<float>(bx - x0);
                    // Pixels from this block's perspective point to the next.
                    const int reach = group + j + 1 < blocks ? kBlock : count - 1;
                    if constexpr (!kOneBlock) {
                        DepthLanes(z0, dz, tb, count, zi, depthOctet);
                        if (earlyDepth && Hidden(zi, depth + bx, count, roomForBlock(bx), depthOctet))
                            continue;
                    }
                    // The filter is chosen at both ends of the block, each end's choice serving its half.
                    bool firstHalf = magBilinear, secondHalf = magBilinear;
                    if constexpr (kTextured || kFog) {
                        if constexpr (kFog)
                            FogSteps(pointFog[j], pointFog[j + 1], reach, fogKeep);
                        if constexpr (kTextured) {
                            if constexpr (kPairedEnds) {
                                AffineSteps(pointU[0], pointU[1], reach, count, su);
                                AffineSteps(pointU[2], pointU[3], reach, count, sv);
                            } else {
                                AffineSteps(pointU[j], pointU[j + 1], reach, count, su);
                                AffineSteps(pointV[j], pointV[j + 1], reach, count, sv);
                            }
                            if (mixedFilters) {
                                const bool firstMagnified =
                                    kPairedEnds ? (pairedMagnified & 1) != 0 : pointMagnified[j] != 0;
                                const bool secondMagnified =
                                    kPairedEnds ? (pairedMagnified & 2) != 0 : pointMagnified[j + 1] != 0;
                                firstHalf = firstMagnified ? magBilinear : minBilinear;
                                secondHalf = secondMagnified ? magBilinear : minBilinear;
                            }
#if defined(__SSE2__)
#if KESTRIN_RASTER_AVX2
                            if (fastIndex) {
                                // Texel indices and weights, wrapped, for the filters the block uses, eight
                                // lanes at once (the lanes past the span hold wrapped coordinates too).
                                const __m256i mu = wrapU, mv = wrapV;
                                const __m128i shift = rowShift;
                                const __m256i one = Const8(kRowConstants.oneInt);
                                const __m256i su8 = _mm256_load_si256(reinterpret_cast<const __m256i*>(su));
                                const __m256i sv8 = _mm256_load_si256(reinterpret_cast<const __m256i*>(sv));
                                if (firstHalf || secondHalf) {
                                    const __m256i iu = _mm256_srai_epi32(su8, kFracBits),
                                                  iv = _mm256_srai_epi32(sv8, kFracBits);
                                    const __m256i u0 = _mm256_and_si256(iu, mu),
                                                  u1 = _mm256_and_si256(_mm256_add_epi32(iu, one), mu);
                                    const __m256i v0 = _mm256_sll_epi32(_mm256_and_si256(iv, mv), shift);
                                    const __m256i v1 = _mm256_sll_epi32(
                                        _mm256_and_si256(_mm256_add_epi32(iv, one), mv), shift);
                                    _mm256_store_si256(reinterpret_cast<__m256i*>(i00),
                                                       _mm256_add_epi32(v0, u0));
                                    _mm256_store_si256(reinterpret_cast<__m256i*>(i10),
                                                       _mm256_add_epi32(v0, u1));
                                    _mm256_store_si256(reinterpret_cast<__m256i*>(i01),
                                                       _mm256_add_epi32(v1, u0));
                                    _mm256_store_si256(reinterpret_cast<__m256i*>(i11),
                                                       _mm256_add_epi32(v1, u1));
                                    const __m256i fracMask = Const8(kRowConstants.fracMask),
                                                  full = Const8(kRowConstants.fullFrac);
                                    const __m256i fu = _mm256_and_si256(su8, fracMask),
                                                  fv = _mm256_and_si256(sv8, fracMask);
                                    const __m256i gu = _mm256_sub_epi32(full, fu),
                                                  gv = _mm256_sub_epi32(full, fv);
                                    _mm256_store_si256(reinterpret_cast<__m256i*>(w00),
                                                       _mm256_mullo_epi16(gu, gv));
                                    _mm256_store_si256(reinterpret_cast<__m256i*>(w10),
                                                       _mm256_mullo_epi16(fu, gv));
                                    _mm256_store_si256(reinterpret_cast<__m256i*>(w01),
                                                       _mm256_mullo_epi16(gu, fv));
                                    _mm256_store_si256(reinterpret_cast<__m256i*>(w11),
                                                       _mm256_mullo_epi16(fu, fv));
                                }
                                if (!firstHalf || !secondHalf) {
                                    const __m256i halfTexel = Const8(kRowConstants.halfTexel);
                                    const __m256i pu = _mm256_and_si256(
                                        _mm256_srai_epi32(_mm256_add_epi32(su8, halfTexel), kFracBits), mu);
                                    const __m256i pv = _mm256_sll_epi32(
                                        _mm256_and_si256(
                                            _mm256_srai_epi32(_mm256_add_epi32(sv8, halfTexel), kFracBits),
                                            mv),
                                        shift);
                                    _mm256_store_si256(reinterpret_cast<__m256i*>(pidx),
                                                       _mm256_add_epi32(pv, pu));
                                }
                            }
#else
                            if (fastIndex) {
                                // Texel indices and weights, wrapped, for the filters the block uses.
                                const __m128i mu = wrapU, mv = wrapV;
                                const __m128i shift = rowShift, one = Const4(kRowConstants.oneInt);
                                for (int half = 0; half < count; half += 4) {
                                    const __m128i su4 =
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(su + half));
                                    const __m128i sv4 =
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(sv + half));
                                    if (firstHalf || secondHalf) {
                                        const __m128i iu = _mm_srai_epi32(su4, kFracBits),
                                                      iv = _mm_srai_epi32(sv4, kFracBits);
                                        const __m128i u0 = _mm_and_si128(iu, mu),
                                                      u1 = _mm_and_si128(_mm_add_epi32(iu, one), mu);
                                        const __m128i v0 = _mm_sll_epi32(_mm_and_si128(iv, mv), shift);
                                        const __m128i v1 =
                                            _mm_sll_epi32(_mm_and_si128(_mm_add_epi32(iv, one), mv), shift);
                                        _mm_store_si128(reinterpret_cast<__m128i*>(i00 + half),
                                                        _mm_add_epi32(v0, u0));
                                        _mm_store_si128(reinterpret_cast<__m128i*>(i10 + half),
                                                        _mm_add_epi32(v0, u1));
                                        _mm_store_si128(reinterpret_cast<__m128i*>(i01 + half),
                                                        _mm_add_epi32(v1, u0));
                                        _mm_store_si128(reinterpret_cast<__m128i*>(i11 + half),
                                                        _mm_add_epi32(v1, u1));
                                        const __m128i fracMask = Const4(kRowConstants.fracMask),
                                                      full = Const4(kRowConstants.fullFrac);
                                        const __m128i fu = _mm_and_si128(su4, fracMask),
                                                      fv = _mm_and_si128(sv4, fracMask);
                                        const __m128i gu = _mm_sub_epi32(full, fu),
                                                      gv = _mm_sub_epi32(full, fv);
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
                                    if (!firstHalf || !secondHalf) {
                                        const __m128i halfTexel = Const4(kRowConstants.halfTexel);
                                        const __m128i pu = _mm_and_si128(
                                            _mm_srai_epi32(_mm_add_epi32(su4, halfTexel), kFracBits), mu);
                                        const __m128i pv = _mm_sll_epi32(
                                            _mm_and_si128(
                                                _mm_srai_epi32(_mm_add_epi32(sv4, halfTexel), kFracBits), mv),
                                            shift);
                                        _mm_store_si128(reinterpret_cast<__m128i*>(pidx + half),
                                                        _mm_add_epi32(pv, pu));
                                    }
                                }
                            }
#endif
#endif
                        }
                    }

#if defined(__SSE2__)
                    if constexpr (kTextured && !kBlend && std::is_same_v<Px, uint16_t>) {
                        // The common case, straight from texels to 565 pixels eight at a time, while the row
                        // has room for eight.
                        if (plainTextured && fastIndex && roomForBlock(bx)) {
                            const OctetBlock o{tex.texels, firstHalf, secondHalf, (count + 1) / 2,
                                               pidx,       i00,       i10,        i01,
                                               i11,        w00,       w10,        w01,
                                               w11,        fogKeep};
                            TexturedOctet<kFog>(o, depthOctet, count, alphaTest, alphaMinimumLanes,
                                                texelAlphaIgnored, int(fogR), int(fogG), int(fogB),
                                                reinterpret_cast<uint16_t*>(color) + bx, depth + bx);
                            continue;
                        }
                    }
                    if constexpr (kTextured && !kPlain && std::is_same_v<Px, uint16_t>) {
                        if (shadedTextured && fastIndex && roomForBlock(bx)) {
                            const OctetBlock o{tex.texels, firstHalf, secondHalf, (count + 1) / 2,
                                               pidx,       i00,       i10,        i01,
                                               i11,        w00,       w10,        w01,
                                               w11,        fogKeep};
                            // The hidden-block test has left the depths and failing lanes when the
                            // depth is tested; without the test only the span's end is left alone.
                            const __m128i fail = depthTest ? depthOctet.fail : LanesFrom(count);
                            ShadedOctet<kFog, kBlend>(o, fail, depthOctet.z, count, shadeTerms,
                                                      reinterpret_cast<uint16_t*>(color) + bx,
                                                      depthTest ? depth + bx : nullptr);
                            continue;
                        }
                    }
                    if constexpr (!kTextured && !kFog && !kBlend && std::is_same_v<Px, uint16_t>) {
                        // A flat colour with the depth test and write: eight pixels at a time.
                        if (plainFlat && roomForBlock(bx)) {
                            if (flatPasses)
                                FlatOctet(depthOctet, flatPixel, reinterpret_cast<uint16_t*>(color) + bx,
                                          depth + bx);
                            continue;
                        }
                    }
#endif
                    if constexpr (kTextured)
                        FilterLanes(firstHalf, secondHalf, (count + 1) / 2, bilinear);
                    for (int i = 0; i < count; ++i) {
                        const int x = bx + i;
                        if (depthTest && lessEqual && static_cast<uint32_t>(zi[i]) > depth[x])
                            continue;
                        uint32_t r = flatR, g = flatG, b = flatB, a = flatA;
                        if (gouraud) {
                            const float t = tb + static_cast<float>(i);
                            auto ch = [t](float c0, float dc) {
                                return static_cast<uint32_t>(std::min(std::max(c0 + dc * t, 0.0f), 255.0f) +
                                                             0.5f);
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
        };
        if (x1 - x0 < kBlock)
            drawRow(std::integral_constant<int, 1>{});
        else if (x1 - x0 < 2 * kBlock)
            drawRow(std::integral_constant<int, 2>{});
        else
            drawRow((x1 - x0) / kBlock + 1);
    }
}

template <typename Px> SpanFunction ChooseRows(bool textured, bool fog, bool blend)
{
    static const SpanFunction table[8] = {
        DrawRows<Px, false, false, false>, DrawRows<Px, false, false, true>, DrawRows<Px, false, true, false>,
        DrawRows<Px, false, true, true>,   DrawRows<Px, true, false, false>, DrawRows<Px, true, false, true>,
        DrawRows<Px, true, true, false>,   DrawRows<Px, true, true, true>,
    };
    return table[(textured ? 4 : 0) | (fog ? 2 : 0) | (blend ? 1 : 0)];
}

} // namespace

SpanFunction ChooseSpan(ColorFormat format, bool textured, bool fog, bool blend)
{
    return format == ColorFormat::Rgb565 ? ChooseRows<uint16_t>(textured, fog, blend)
                                         : ChooseRows<uint32_t>(textured, fog, blend);
}

SpanFunction ChoosePlainSpan(bool fog)
{
    return fog ? DrawRows<uint16_t, true, true, false, true> : DrawRows<uint16_t, true, false, false, true>;
}

} // namespace platform::raster::KESTRIN_RASTER_SET

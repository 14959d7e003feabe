#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/RasterCore.h"

namespace platform::raster {

namespace {

// q is an estimate of n / d rounded down (d > 0) at most a little off: the remainder puts it right
// and is left in r.
inline int64_t CorrectQuotient(int64_t n, int64_t d, int64_t q, int64_t& r)
{
    r = n - q * d;
    while (r < 0) {
        --q;
        r += d;
    }
    while (r >= d) {
        ++q;
        r -= d;
    }
    return q;
}

int64_t FloorDiv(int64_t n, int64_t d) // d > 0
{
    // The quotient through double, truncated, is at most one off; the remainder puts it right.
    int64_t r;
    return CorrectQuotient(n, d, static_cast<int64_t>(static_cast<double>(n) / static_cast<double>(d)), r);
}

// n / d rounded down (d > 0) and its remainder, from the reciprocal of d: the estimate n * inverse is at
// most one off for every value the set-up makes, and the remainder puts it right.
inline int64_t FloorDivBy(int64_t n, int64_t d, double inverse, int64_t& r)
{
    return CorrectQuotient(n, d, static_cast<int64_t>(static_cast<double>(n) * inverse), r);
}

int64_t CeilDiv(int64_t n, int64_t d)
{
    return -FloorDiv(-n, d);
}

// Rounds down whole sub-pixel units: an arithmetic shift is a floor division by 16.
int64_t FloorSub(int64_t n)
{
    return n >> kSubBits;
}

int64_t CeilSub(int64_t n)
{
    return -(-n >> kSubBits);
}

// floor(16v + 0.5) of a vertex's x and y, exact in double for every coordinate inside the guard band;
// truncation corrected downwards is the floor without a library call.
inline void Snap(const Vertex& v, int32_t& x, int32_t& y)
{
#if defined(__SSE2__)
    const __m128d d = _mm_add_pd(
        _mm_mul_pd(_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.x)))),
                   _mm_set1_pd(kSub)),
        _mm_set1_pd(0.5));
    const __m128i t = _mm_cvttpd_epi32(d);
    const __m128i above = _mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(t), d));
    // The comparison's 64-bit lanes narrowed to the two 32-bit lanes of the truncation.
    const __m128i snapped = _mm_add_epi32(t, _mm_shuffle_epi32(above, _MM_SHUFFLE(3, 3, 2, 0)));
    x = _mm_cvtsi128_si32(snapped);
    y = _mm_cvtsi128_si32(_mm_shuffle_epi32(snapped, 1));
#else
    auto one = [](float c) {
        const double d = static_cast<double>(c) * kSub + 0.5;
        const auto t = static_cast<int32_t>(d);
        return t - (static_cast<double>(t) > d);
    };
    x = one(v.x);
    y = one(v.y);
#endif
}

#if !defined(__SSE2__)
Plane MakePlane(double a0, double a1, double a2, double dx1, double dy1, double dx2, double dy2,
                double inverseDet)
{
    const double d1 = a1 - a0;
    const double d2 = a2 - a0;
    return {static_cast<float>(a0), static_cast<float>((d1 * dy2 - d2 * dy1) * inverseDet),
            static_cast<float>((d2 * dx1 - d1 * dx2) * inverseDet)};
}
#endif

} // namespace

bool SetUpTriangle(const QueuedTriangle& triangle, const RenderState& state, int targetWidth,
                   int targetHeight, TriangleSetup& out)
{
    const Vertex* v[3] = {&triangle.v[0], &triangle.v[1], &triangle.v[2]};
    int32_t X[3], Y[3];
    for (int i = 0; i < 3; ++i)
        Snap(*v[i], X[i], Y[i]);
    int64_t area = int64_t(X[1] - X[0]) * (Y[2] - Y[0]) - int64_t(Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0)
        return false;
    if (area < 0) {
        // Make the winding counter-clockwise on screen; the first vertex, which gives the flat
        // colour, stays first.
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }

    const int32_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const int32_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    out.left = static_cast<int32_t>(std::max<int64_t>(CeilSub(minX), 0));
    out.right = static_cast<int32_t>(std::min<int64_t>(FloorSub(maxX), targetWidth - 1));
    out.top = static_cast<int32_t>(std::max<int64_t>(CeilSub(minY), 0));
    out.bottom = static_cast<int32_t>(std::min<int64_t>(FloorSub(maxY), targetHeight - 1));
    if (out.left > out.right || out.top > out.bottom)
        return false;
    out.compact = maxX - minX <= kCompactSpan && maxY - minY <= kCompactSpan;

#pragma GCC unroll 3
    for (int e = 0; e < 3; ++e) {
        const int a = e, b = e == 2 ? 0 : e + 1;
        const int32_t A = Y[a] - Y[b];
        const int32_t B = X[b] - X[a];
        // Inside is where the edge function is positive. A pixel centre on the edge belongs to a left
        // edge (inside lies to its right) or a top edge (horizontal, inside below).
        const bool topLeft = A > 0 || (A == 0 && B > 0);
        out.edgeA[e] = A;
        out.edgeB[e] = B;
        out.edgeC[e] = -(int64_t(A) * X[a] + int64_t(B) * Y[a]) - (topLeft ? 0 : 1);
        if (A == 0) {
            // A horizontal edge only decides whether the rows at its height are in: 16B row + C >= 0.
            const int64_t d = int64_t(B) * kSub;
            if (B > 0)
                out.top = static_cast<int32_t>(std::max<int64_t>(out.top, CeilDiv(-out.edgeC[e], d)));
            else
                out.bottom = static_cast<int32_t>(std::min<int64_t>(out.bottom, FloorDiv(out.edgeC[e], -d)));
        }
    }
    if (out.top > out.bottom)
        return false;

    const double x0 = X[0] / double(kSub), y0 = Y[0] / double(kSub);
    const double dx1 = X[1] / double(kSub) - x0, dy1 = Y[1] / double(kSub) - y0;
    const double dx2 = X[2] / double(kSub) - x0, dy2 = Y[2] / double(kSub) - y0;
    const double inverseDet = double(kSub * kSub) / double(area);
    out.refX = static_cast<float>(x0);
    out.refY = static_cast<float>(y0);
    // Two planes at a time, each lane worked exactly as MakePlane works one.
    auto planes = [&](double a0, double b0, double a1, double b1, double a2, double b2, Plane& pa,
                      Plane& pb) {
#if defined(__SSE2__)
        const __m128d v0 = _mm_setr_pd(a0, b0);
        const __m128d d1 = _mm_sub_pd(_mm_setr_pd(a1, b1), v0);
        const __m128d d2 = _mm_sub_pd(_mm_setr_pd(a2, b2), v0);
        const __m128d inv = _mm_set1_pd(inverseDet);
        const __m128 at = _mm_cvtpd_ps(v0);
        const __m128 dx = _mm_cvtpd_ps(
            _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, _mm_set1_pd(dy2)), _mm_mul_pd(d2, _mm_set1_pd(dy1))), inv));
        const __m128 dy = _mm_cvtpd_ps(
            _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, _mm_set1_pd(dx1)), _mm_mul_pd(d1, _mm_set1_pd(dx2))), inv));
        alignas(16) float f[12];
        _mm_store_ps(f, at);
        _mm_store_ps(f + 4, dx);
        _mm_store_ps(f + 8, dy);
        pa = {f[0], f[4], f[8]};
        pb = {f[1], f[5], f[9]};
#else
        pa = MakePlane(a0, a1, a2, dx1, dy1, dx2, dy2, inverseDet);
        pb = MakePlane(b0, b1, b2, dx1, dy1, dx2, dy2, inverseDet);
#endif
    };

    planes(v[0]->z * 65535.0, v[0]->rhw, v[1]->z * 65535.0, v[1]->rhw, v[2]->z * 65535.0, v[2]->rhw,
           out.depth, out.q);
    out.textured = triangle.textured;
    if (triangle.textured) {
        const double w = state.texture ? state.texture->Width() : 1;
        const double h = state.texture ? state.texture->Height() : 1;
        planes(double(v[0]->u) * v[0]->rhw * w, double(v[0]->v) * v[0]->rhw * h,
               double(v[1]->u) * v[1]->rhw * w, double(v[1]->v) * v[1]->rhw * h,
               double(v[2]->u) * v[2]->rhw * w, double(v[2]->v) * v[2]->rhw * h, out.uq, out.vq);
    }
    out.color = triangle.textured ? 0xFFFFFFFFu : v[0]->color;
    out.gouraud = !triangle.textured && state.shadeMode == ShadeMode::Gouraud;
    if (out.gouraud) {
        auto channel = [&](int i, int shift) { return double((v[i]->color >> shift) & 255); };
        planes(channel(0, 16), channel(0, 8), channel(1, 16), channel(1, 8), channel(2, 16), channel(2, 8),
               out.r, out.g);
        planes(channel(0, 0), channel(0, 24), channel(1, 0), channel(1, 24), channel(2, 0), channel(2, 24),
               out.b, out.a);
    }
    out.state = triangle.state;
    return true;
}

void CoveredSpan(const TriangleSetup& setup, int row, int& left, int& right)
{
    int64_t lo = setup.left, hi = setup.right;
    const int64_t Y = int64_t(row) * kSub;
    for (int e = 0; e < 3; ++e) {
        const int64_t A = setup.edgeA[e];
        const int64_t K = setup.edgeB[e] * Y + setup.edgeC[e];
        // A * 16x + K >= 0
        if (A > 0)
            lo = std::max(lo, CeilDiv(-K, A * kSub));
        else if (A < 0)
            hi = std::min(hi, FloorDiv(K, -A * kSub));
        else if (K < 0)
            hi = lo - 1;
    }
    left = static_cast<int>(lo);
    right = static_cast<int>(std::max(hi, lo - 1));
}

SpanWalker::SpanWalker(const TriangleSetup& setup, int firstRow) : left_(setup.left), right_(setup.right)
{
    const int64_t Y = int64_t(firstRow) * kSub;
    int64_t start[3], step[3];
    Edge* edges[3];
    alignas(16) double divisor[4] = {1.0, 1.0, 1.0, 1.0};
    int count = 0;
    for (int e = 0; e < 3; ++e) {
        const int64_t A = setup.edgeA[e];
        // Horizontal edges were settled by the set-up's first and last rows.
        if (A == 0)
            continue;
        const int64_t K = setup.edgeB[e] * Y + setup.edgeC[e];
        if (setup.edgeB[e] == 0) {
            // An upright edge bounds every row at the same column: settled here, once.
            if (A > 0)
                left_ = static_cast<int>(std::max<int64_t>(left_, CeilDiv(-K, A * kSub)));
            else
                right_ = static_cast<int>(std::min<int64_t>(right_, FloorDiv(K, -A * kSub)));
            continue;
        }
        const int64_t stepK = int64_t(setup.edgeB[e]) * kSub;
        // Left bound: x >= ceil(-K / 16A). Right bound: x <= floor(K / -16A). Both as n / d.
        Edge& edge = A > 0 ? leftEdges_[leftCount_++] : rightEdges_[rightCount_++];
        start[count] = A > 0 ? -K : K;
        step[count] = A > 0 ? -stepK : stepK;
        edge.d = (A > 0 ? A : -A) * kSub;
        divisor[count] = static_cast<double>(edge.d);
        edges[count++] = &edge;
    }
    // One division for each edge's divisor instead of one for each quotient: a quotient estimated
    // through the reciprocal is at most one off, and its remainder puts it right.
    alignas(16) double inverse[4];
#if defined(__SSE2__)
    const __m128d one = _mm_set1_pd(1.0);
    _mm_store_pd(inverse, _mm_div_pd(one, _mm_load_pd(divisor)));
    if (count > 2)
        _mm_store_sd(inverse + 2, _mm_div_sd(one, _mm_load_sd(divisor + 2)));
#else
    for (int i = 0; i < count; ++i)
        inverse[i] = 1.0 / divisor[i];
#endif
    for (int i = 0; i < count; ++i) {
        Edge& edge = *edges[i];
        edge.q = FloorDivBy(start[i], edge.d, inverse[i], edge.r);
        edge.stepQ = FloorDivBy(step[i], edge.d, inverse[i], edge.stepR);
    }
}

} // namespace platform::raster

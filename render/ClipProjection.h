#pragma once
// The per-vertex arithmetic every primitive path shares, four lanes at a time: model space through
// the current matrix to camera space, camera space to the clip form, and the clip form to the screen.
// Each lane rounds as the written formula would one value at a time (same order of operations, no
// fused multiply-adds), and the batched and the general path use the same steps, so that what
// reaches the device does not depend on which path a primitive took.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstddef>

#include "render/Renderer.h"

#if !defined(__SSE2__)
#error "the renderer's vertex arithmetic needs SSE2"
#endif

// The screen form is stored as the first four floats of either vertex format.
static_assert(offsetof(ColorVertex, x) == 0 && offsetof(ColorVertex, rhw) == 12);
static_assert(offsetof(TexturedVertex, x) == 0 && offsetof(TexturedVertex, rhw) == 12);

class ClipProjection {
  public:
    // Reads the renderer's current matrix, projection and viewport as they are now.
    explicit ClipProjection(const Renderer& r)
    {
        const float(&m)[4][4] = r.currentMatrix->m;
        // The depth column is negated here: -(a + b) and (-a) + (-b) round alike.
        for (int k = 0; k < 4; ++k)
            rows[k] = _mm_setr_ps(m[k][0], m[k][1], 0.0f, -m[k][2]);
        projection = _mm_setr_ps(r.xProjection, r.yProjection, 1.0f, 1.0f);
        depthScale = _mm_set_ss(r.depthScale);
        depthOffset = _mm_set_ss(r.depthOffset);
        halfSize = _mm_setr_ps(r.viewHalfWidth, -r.viewHalfHeight, 0.0f, 0.0f);
        centre = _mm_setr_ps(r.viewCentreX, r.viewCentreY, 0.0f, 0.0f);
    }

    // A model-space point p[0..2] to camera space: (x, y, 0, depth in front of the eye).
    __m128 ToCamera(const float* p) const
    {
        __m128 sum = _mm_mul_ps(_mm_set1_ps(p[0]), rows[0]);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(p[1]), rows[1]));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(p[2]), rows[2]));
        return _mm_add_ps(sum, rows[3]);
    }

    // Camera space to the clip form (x', y', z', w): x and y scaled by the projection, z' the scaled
    // depth and w the depth itself.
    __m128 ToClip(__m128 camera) const
    {
        const __m128 w = _mm_shuffle_ps(camera, camera, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 z = _mm_add_ss(_mm_mul_ss(w, depthScale), depthOffset);
        return _mm_movelh_ps(_mm_mul_ps(camera, projection), _mm_unpacklo_ps(z, w));
    }

    // The clip form to the screen: (x, y, z, rhw) of the device's vertices.
    __m128 ToScreen(__m128 clip) const
    {
        const __m128 w = _mm_shuffle_ps(clip, clip, _MM_SHUFFLE(3, 3, 3, 3));
        __m128 rhw = _mm_div_ss(_mm_set_ss(1.0f), w);
        rhw = _mm_shuffle_ps(rhw, rhw, 0);
        const __m128 scaled = _mm_mul_ps(clip, rhw);
        const __m128 xy = _mm_add_ps(centre, _mm_mul_ps(scaled, halfSize));
        return _mm_movelh_ps(xy, _mm_unpackhi_ps(scaled, rhw));
    }

  private:
    __m128 rows[4];
    __m128 projection;
    __m128 depthScale, depthOffset;
    __m128 halfSize, centre;
};

// The model-space to screen steps of ClipProjection for four points at once, one point a lane, for
// runs of vertices that need no test between the steps. Each lane rounds as ClipProjection does.
class ClipProjection4 {
  public:
    explicit ClipProjection4(const Renderer& r)
    {
        const float(&m)[4][4] = r.currentMatrix->m;
        for (int k = 0; k < 4; ++k) {
            x[k] = _mm_set1_ps(m[k][0]);
            y[k] = _mm_set1_ps(m[k][1]);
            depth[k] = _mm_set1_ps(-m[k][2]);
        }
        xProjection = _mm_set1_ps(r.xProjection);
        yProjection = _mm_set1_ps(r.yProjection);
        depthScale = _mm_set1_ps(r.depthScale);
        depthOffset = _mm_set1_ps(r.depthOffset);
        halfWidth = _mm_set1_ps(r.viewHalfWidth);
        negHalfHeight = _mm_set1_ps(-r.viewHalfHeight);
        centreX = _mm_set1_ps(r.viewCentreX);
        centreY = _mm_set1_ps(r.viewCentreY);
    }

    // Four consecutive points p[0..11] to their screen forms (x, y, z, rhw), one a vector.
    void ToScreen(const float* p, __m128 out[4]) const
    {
        // x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3 to one coordinate a vector.
        const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
        const __m128 ac = _mm_shuffle_ps(a, c, _MM_SHUFFLE(3, 0, 3, 0)); // x0 x1 z2 z3
        const __m128 ab = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 2, 1)); // y0 z0 y1 z1
        const __m128 bc = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 1, 3, 2)); // x2 y2 x3 y3
        const __m128 px = _mm_shuffle_ps(ac, bc, _MM_SHUFFLE(2, 0, 1, 0));
        const __m128 py = _mm_shuffle_ps(ab, bc, _MM_SHUFFLE(3, 1, 2, 0));
        const __m128 pz = _mm_shuffle_ps(ab, ac, _MM_SHUFFLE(3, 2, 3, 1));
        auto column = [&](const __m128* c) {
            __m128 sum = _mm_add_ps(_mm_mul_ps(px, c[0]), _mm_mul_ps(py, c[1]));
            sum = _mm_add_ps(sum, _mm_mul_ps(pz, c[2]));
            return _mm_add_ps(sum, c[3]);
        };
        const __m128 w = column(depth);
        const __m128 rhw = _mm_div_ps(_mm_set1_ps(1.0f), w);
        __m128 sx = _mm_mul_ps(_mm_mul_ps(column(x), xProjection), rhw);
        __m128 sy = _mm_mul_ps(_mm_mul_ps(column(y), yProjection), rhw);
        __m128 sz = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(w, depthScale), depthOffset), rhw);
        sx = _mm_add_ps(centreX, _mm_mul_ps(sx, halfWidth));
        sy = _mm_add_ps(centreY, _mm_mul_ps(sy, negHalfHeight));
        __m128 r = rhw;
        _MM_TRANSPOSE4_PS(sx, sy, sz, r);
        out[0] = sx;
        out[1] = sy;
        out[2] = sz;
        out[3] = r;
    }

  private:
    __m128 x[4], y[4], depth[4];
    __m128 xProjection, yProjection, depthScale, depthOffset;
    __m128 halfWidth, negHalfHeight, centreX, centreY;
};

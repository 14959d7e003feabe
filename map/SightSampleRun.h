#pragma once
#include <cstdint>

// The samples of one sight line as the sampling loop makes them: the first at (x, y, z), each next
// one a step further by float additions, count samples in all.
struct SightSampleRun {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float stepX = 0.0f, stepY = 0.0f, stepZ = 0.0f;
    int32_t count = 0;

    // A bound on the rounding of one float addition whose result is smaller than the magnitude.
    static double AdditionErrorBound(double magnitude);
    // The first and last sample (counted from 0) that may lie within reach of (px, py) in both x
    // and y, allowing for the float walk's rounding; false when no sample can. Samples outside the
    // span surely lie farther; those inside need not be near.
    bool SpanNear(float px, float py, float reach, int32_t& first, int32_t& last) const;
};

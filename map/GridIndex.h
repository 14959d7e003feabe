#pragma once
#include <cstdint>

// Truncates a scaled coordinate toward zero for use as a grid index. NaN and values too large
// for any grid come back as -1 or a huge value that every bounds test refuses, instead of the
// undefined conversion of an out-of-range float.
inline int64_t TruncToIndex(float v)
{
    if (v > -1.0e9f && v < 1.0e9f)
        return static_cast<int64_t>(v);
    return v > 0.0f ? INT64_C(1000000000) : -1;
}

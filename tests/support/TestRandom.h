#pragma once

#include <cstdint>

// Random figures in [0, range) from a seed, the same on every machine, for tests that scatter
// triangles and vertices.
struct TestRandom {
    uint32_t seed;

    float Next(float range)
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) * (1.0f / 16777216.0f) * range;
    }
    float operator()(float range) { return Next(range); }
};

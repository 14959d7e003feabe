#pragma once
#include <cstdint>
#include <vector>

#include "map/SightConditions.h"

class PointerList;

// A smoke cloud as one sight line meets it: where it stands now, what each sample inside it
// costs, and whether the line is in it (1) or has passed through it (2).
struct SmokeCrossing {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    // Screening things counted per sample inside; a fading cloud thins towards 3 % of itself.
    float weight = 1.0f;
    int32_t state = 0;
};

// The map's smoke clouds as the sight lines read them.
class SmokeCloudList {
  public:
    // Widening of the line's box in which clouds are looked for, metres.
    static constexpr float kSearchMargin = 30.0f;
    // Clouds of this kind thin out over their life.
    static constexpr int32_t kFadingKind = 2;

    // Appends the clouds of the list that may lie on the line, each not yet met.
    static void CollectNearLine(const PointerList& clouds, const SightConditions& conditions,
                                std::vector<SmokeCrossing>& out, float x1, float y1, float x2, float y2);
};

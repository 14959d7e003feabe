#pragma once
#include <cstdint>

#include "framework/RootObject.h"

// One tree or bush standing in a wooded cell.
class TreeItem : public RootObject {
  public:
    float x = 0.0f;
    float y = 0.0f;
    // 0 lone tree, 1 tree of a wood, 2 bush.
    int32_t kind = 0;
    // Ground height at the point, sunk a little so that the trunk meets the slope.
    float height = 0.0f;
    float size = 0.0f;
    float yaw = 0.0f;
    uint8_t large = 0;
    uint8_t mirrored = 0;
    uint8_t variant = 0;
    // Which set of pictures draws it: 2 in scattered trees, 0 in dense wood, 1 elsewhere.
    uint8_t look = 0;
    // The tree layer (0..3) that draws it: its place among the trees of its cell.
    uint8_t layer = 0;

    // The height the top of its standing picture can reach: twice its size for a large one, and
    // a gust stretches a swaying tree by up to 2 per cent.
    float TopHeight() const { return height + (large ? 2.0f : 1.0f) * size * 1.02f; }
};

#pragma once
#include <cstdint>

#include "framework/RootObject.h"

// One mark on the ground: a crater, a foxhole, debris. Marks lie in the map's two ground-mark
// lists and change the terrain type reported under them.
class GroundMark : public RootObject {
  public:
    GroundMark() = default;

    float x = 0.0f;
    float y = 0.0f;
    float centreHeight = 0.0f;
    float cornerHeights[4] = {};
    // Half the mark's size, metres; also the reach of the lookups that find it.
    float radius = 0.0f;
    float angle = 0.0f;
    float depth = 0.0f;
    uint8_t flat = 0;
    uint8_t unsuitable = 0;
    // A hidden mark (made during the battle) that only its owner sees until it is revealed.
    uint8_t discoverable = 0;
    uint8_t revealed = 0;
    uint8_t ownerSide = 0;
    // 1 small, 2 large, 3 special (fortification); 0 is read but never made.
    int32_t kind = 0;
};

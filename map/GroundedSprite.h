#pragma once
// What the map was last asked of its flame and smoke boxes (the vehicles' burning and smoke read it):
// the box's place and size, the alpha then current, and how many times each was asked.
#include <cstdint>

struct GroundedSpriteNote {
    float x = 0.0f, y = 0.0f, halfWidth = 0.0f, height = 0.0f, scale = 0.0f;
    bool upright = false;
    uint32_t colour = 0;
    int32_t sprites = 0;
    int32_t smokeSelections = 0;
};

extern GroundedSpriteNote gGroundedSpriteNote;

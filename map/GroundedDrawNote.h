#pragma once
#include <cstdint>

// What the grounded flame and smoke shapes were last asked to draw: the number of calls of each
// and the last arguments, for the tests of the passes and effects that use them.
struct GroundedDrawNote {
    int32_t quads = 0;
    int32_t pattern = 0;
    float heightScale = 0.0f;
    float spread = 0.0f;
    int32_t sprites = 0;
    float x = 0.0f, y = 0.0f, halfSize = 0.0f, height = 0.0f, factor = 0.0f;
    bool relative = false;
    // Wall flames drawn along a standing structure, and the last height factor.
    int32_t wallFlames = 0;
    float wallFactor = 0.0f;
    // The box the last smoke column was tested against: lowest and highest corners in metres.
    float smokeLow[3] = {}, smokeHigh[3] = {};
};
extern GroundedDrawNote gGroundedDrawNote;

#pragma once
#include <cstdint>

// One small closed sphere (radius 0.0173 model units about the origin) in the current colour and
// alpha under the current matrix: the body of a muzzle blast once scaled and stretched.
void DrawSphereMesh(bool partlyOutside);

// What the sphere was last asked to draw, kept until the sphere's geometry draws it: how many
// calls, the last partly-outside flag and the colour word (alpha in the top byte) then current.
struct SphereMeshNote {
    int32_t calls = 0;
    bool partlyOutside = false;
    uint32_t colour = 0;
};
extern SphereMeshNote gSphereMeshNote;

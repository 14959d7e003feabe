#pragma once
#include <cstdint>

// One small closed sphere (radius 0.0173 model units about the origin) in the current colour and
// alpha under the current matrix: the body of a muzzle blast once scaled and stretched.
void DrawSphereMesh(bool partlyOutside);

#pragma once
#include <cstdint>

class Battlefield;

// How far the flames of the map's cell (x, y) reach as drawn at the viewing side's level: the
// corners of their footprint (map metres) and their top. A cell that does not burn gives its
// centre and its ground; a cell off the map a top of -9e20. A block's visibility box is made to
// hold them, so that flames rising into the view from a block whose ground lies below it, or
// spreading past its edge, are drawn.
struct FlameReach {
    float lowX, lowY, highX, highY, top;
};
FlameReach CellFlameReach(const Battlefield& map, int32_t x, int32_t y);
// The top alone.
float CellFlameTop(const Battlefield& map, int32_t x, int32_t y);

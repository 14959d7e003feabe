#pragma once
#include <cstdint>

class Battlefield;

// The height the flames of the map's cell (x, y) reach as drawn at the viewing side's level; the
// cell's ground when it does not burn. A block's visibility box reaches up to it, so that flames
// rising into the view from a block whose ground lies below it are drawn.
float CellFlameTop(const Battlefield& map, int32_t x, int32_t y);

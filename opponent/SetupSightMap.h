#pragma once
#include "units/SideTypes.h"
#include <cstdint>

class Array2D;
class Battle;

// The view toward the enemy from each 20-m cell of the planned side's set-up zone: the placing of
// units and fortifications at set-up prefers cells that see far.

// One bit a sight direction (0 toward +y, 4 toward +x, clockwise in steps of 22.5 degrees) for
// every direction that faces a map edge the enemy of the planned side owns.
uint16_t SetupSightDirections(const Battle& battle);
// One cell's view along the masked directions: the far percentage x 256 + the near percentage
// (0..100 each); 0 without a map.
uint16_t RateCellSight(Battle& battle, int32_t i, int32_t j, uint16_t directionMask);
// Clears the map (16-bit cells indexed [column along x][row along y]) and rates every cell of the
// planned side's set-up zone; the other cells stay 0.
void BuildSetupSightMap(Battle& battle, Array2D& sightMap);
// Whether the set-up zone code belongs to the side (0 or 1): side 0 sets up in codes 4 to 6,
// side 1 in codes 1 to 3.
bool IsSideSetupZone(int32_t zoneCode, SideNumber side);

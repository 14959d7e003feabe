#pragma once
#include <cstdint>

// The heading in degrees [0, 360) of the direction (dx, dy); straight along +y for (0, 0).
float HeadingDegrees(float dx, float dy);

// The angle between a facing and the direction from (x0, y0) to (x1, y1): signed in
// [-180, 180], or its size in [0, 180] when absolute.
float RelativeBearing(float facing, float x0, float y0, float x1, float y1, bool absolute);

// The angle brought into [0, 360) by whole turns.
float Wrap360(float angle);

// The angle brought into (-180, 180] by whole turns.
float WrapHalfTurn(float angle);

// Scales the value by a cubic fall-off over the range: whole at distance 0, gone at the range.
void ScaleByRangeFalloff(float& value, float distance, float range);

// The open-ground types below the water and structure codes, except the three that block.
bool IsBasicTerrainType(int32_t type);

// 0 spring, 1 summer, 2 autumn, 3 winter, from the month of a YYMM date.
int32_t SeasonOfDate(int32_t date);

#pragma once

#include <cmath>
#include <memory>

#include "map/Battlefield.h"
#include "tests/map/MapFixture.h"

// 600 m of rolling ground, 30 cells of 20 m a side, hills of 10 m either way round 20 m: ground
// that neither a height nor a sight line can cross in a straight run of one value.
inline constexpr int kRollingGroundCells = 30;

inline float RollingGroundElevation(int x, int y)
{
    return 20.0f + 10.0f * std::sin(static_cast<float>(x) * 0.31f) * std::cos(static_cast<float>(y) * 0.23f);
}

// The map of that ground, with the source's terrain codes (open ground unless it gives others).
inline std::unique_ptr<Battlefield> BuildRollingGround(CellSource source = {})
{
    source.elevation = RollingGroundElevation;
    return BuildMap(kRollingGroundCells, kRollingGroundCells, source);
}

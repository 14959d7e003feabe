#pragma once
#include <cstdint>

#include "framework/Array2D.h"

// Sets one 20-metre cell of a set-up sight map: the far percentage in the high byte, the near one
// in the low byte.
inline void SetSightCell(Array2D& sightMap, int i, int j, int nearPct, int farPct)
{
    sightMap.At<uint16_t>(static_cast<uint32_t>(i), static_cast<uint32_t>(j)) =
        static_cast<uint16_t>(farPct * 256 + nearPct);
}

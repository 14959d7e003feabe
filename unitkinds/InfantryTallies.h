#pragma once
#include <algorithm>
#include <cstdint>

#include "units/KillTally.h"

// How the infantry rules count the losses a unit inflicts in its two tallies (the kill tally
// for losses the enemy could confirm, the hit tally for every loss): men in the first counter,
// prisoners in the second, weapons knocked out that fired (guns) in the first small counter and
// other weapons in the second. The third small counter is not used by infantry.
namespace InfantryTally {

inline void AddMen(KillTally& tally, int32_t men)
{
    tally.first = static_cast<uint16_t>(std::clamp<int32_t>(tally.first + men, 0, 0xFFFF));
}

inline void AddPrisoners(KillTally& tally, int32_t men)
{
    tally.second = static_cast<uint16_t>(std::clamp<int32_t>(tally.second + men, 0, 0xFFFF));
}

// An armed weapon is one that fires (a gun); the others are the crew's lesser weapons.
inline void AddWeapon(KillTally& tally, bool armed)
{
    uint8_t& counter = tally.small[armed ? 0 : 1];
    if (counter < 0xFF)
        ++counter;
}

} // namespace InfantryTally

#pragma once
#include <cstdint>

class Unit;

// Whether the unit fights with its own weapon: infantry whose weapon query reports more than 1,
// or any weapon when flag is set. No other kind is.
bool IsFightingUnit(Unit& unit, bool flag);

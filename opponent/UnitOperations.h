#pragma once
#include <cstdint>

class Unit;

// Whether the unit fights: infantry with machine guns among its men (the weapon query's arms
// class above 1), or, when flag is set, infantry that reports a weapon of its own. No other kind
// is.
bool IsFightingUnit(Unit& unit, bool flag);

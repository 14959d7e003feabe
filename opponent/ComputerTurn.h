#pragma once
#include "units/SideTypes.h"
#include <cstdint>

class Battle;

// The chance that the computer, defending, shows its hidden units on the turn: it grows with
// each turn of the battle.
float RevealChance(int32_t turn);
// The chance for the battle's side: certain when the other side has a towed load on the map or
// waiting (it shows where the guns stand).
float RevealChanceFor(const Battle& battle, SideNumber side);

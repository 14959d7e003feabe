#pragma once
#include "battle/Scenario.h"

// One battle: its map, its units, its turns.
class Battle : public Scenario {
  public:
    Battle() = default;
};

// The battle being fought, or null.
extern Battle* gBattle;

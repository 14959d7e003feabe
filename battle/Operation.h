#pragma once
#include <cstdint>

#include "battle/Scenario.h"

// A chain of battles over one larger map that carries the state of both sides between them. Its
// battle number and battle count are the Scenario's current and last turn.
class Operation : public Scenario {
  public:
    Operation() = default;
    ~Operation() override;

    int32_t BattleNumber() const { return currentTurn; }

    // 0: units arriving at the start of a battle are placed freely.
    int32_t setupField = 0;
    // Per side, 0 (full) to 5 (scarce): how much ammunition units get back between battles.
    int32_t supplyLevel[2] = {0, 0};
    // The side whose units may not leave over the closed edge: compared with whether a unit's side
    // byte is 0.
    uint32_t closedSide = 0;
    // The map edge closed to that side: 0 beyond the width, 1 below y = 0, 2 below x = 0, 3 beyond
    // the depth; other values close nothing.
    uint32_t closedEdge = 4;
};

// The operation under way, or null.
extern Operation* gOperation;

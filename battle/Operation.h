#pragma once
#include <cstdint>
#include <vector>

#include "battle/Scenario.h"

// A chain of battles over one larger map that carries the state of both sides between them. Its
// battle number and battle count are the Scenario's current and last turn.
class Operation : public Scenario {
  public:
    Operation() = default;
    ~Operation() override;

    int32_t BattleNumber() const { return currentTurn; }
    // Takes the units of a group that arrives between battles; they join the operation's list.
    void TakeArrivingUnits(const std::vector<Unit*>& units);

    // 0: units arriving at the start of a battle are placed freely.
    int32_t setupField = 0;
    // Per side, 0 (full) to 5 (scarce): how much ammunition units get back between battles.
    int32_t supplyLevel[2] = {0, 0};
    // 0..3: the axis and sense in which the attacker (the side code's side) advances: 0 along x
    // from 0, 1 along y from the far edge, 2 along x from the far edge, 3 along y from 0. The
    // attacker may not leave over the edge it advances towards.
    int32_t advanceDirection = 0;
    // The day cycle over the battles: which battle numbers fall at nightfall.
    int32_t dayCycleLength = 0;
    int32_t dayCycleOffset = 0;
    // Per side: 0 fighting on, 1 asked to stop at nightfall, 2 withdrawn from the operation.
    int32_t sideState[2] = {0, 0};
    // Per side: the player is to be told before the night falls.
    uint8_t noticeFlag[2] = {0, 0};
};

// The operation under way, or null.
extern Operation* gOperation;

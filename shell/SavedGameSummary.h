#pragma once
#include <cstdint>

#include "framework/PString.h"
#include "framework/RootObject.h"

// What the game-selection list shows of one saved file, read from the file's plain head alone.
class SavedGameSummary : public RootObject {
  public:
    // The file holds a game in progress.
    uint8_t inPlay = 0;
    // Turns left of a battle, or battles left of an operation.
    uint32_t turnsLeft = 0;
    // Units on the map and in both sides' waiting groups.
    uint32_t unitCount = 0;
    // Per side, the force most of its men belong to: a cell of the list's flag strip.
    uint16_t dominantForce[2] = {0, 0};
    PString127 name;
    // The name's raw bytes (length byte first), as the list sorts and compares them.
    uint8_t rawName[129] = {};
};

#pragma once
#include <cstdint>

// The battle's conditions that every sight line reads. The battle hands them to its map when a
// turn starts and moves the step on as the action phase runs; a map outside a battle keeps the
// defaults (summer, clear air, full sight, before the first step).
struct SightConditions {
    // Steps in one action phase's minute; battle time counts turns in these.
    static constexpr int32_t kStepsPerTurn = 2400;

    // 0 spring, 1 summer, 2 autumn, 3 winter: bare trees and flattened crops screen less.
    int32_t season = 1;
    // 0 to 3, clear to the murkiest weather; picks how much each screening thing in the line
    // (smoke, a vehicle, a fire) costs, the most in clear air.
    int32_t weatherIndex = 0;
    // Multiplied into every 2-m sample of a sight line (not into a physical-only line).
    float sightFactor = 1.0f;
    int32_t turn = 0;
    // Step of the action phase, -1 before the first.
    int32_t step = -1;
    // With the first set and the second clear, smoke laid later in the turn does not screen yet
    // (the battle sets the first while it computes the minute).
    uint8_t firstPlaybackFlag = 0;
    uint8_t secondPlaybackFlag = 0;

    int32_t BattleTime() const { return turn * kStepsPerTurn + step; }
};

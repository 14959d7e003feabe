#pragma once
#include <cstdint>

// The pieces of the spotters' planning that hold its numbers.

// The score a spotter asks of a point early in the battle: 60 less 5 a spotter, at least 30.
int32_t SpotterShare(int32_t spotterCount);
// The least score a point must reach for the spotter to fire at it: high early and for slow
// fire, down to any point worth 1 near the end (delay in turns until the fire arrives).
int32_t SpotterNeed(int32_t k, int32_t turn, int32_t lastTurn, float delay, int32_t fireField,
                    int32_t firstAmmunition, bool hasCasualties);
// A point near the barrage already falling is worth more: 1.8 within 5 m on both axes, 1.4
// within 100 m, else 1.
float TargetBonus(float dx, float dy);

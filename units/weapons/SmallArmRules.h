#pragma once
#include <cstdint>

// Small arms chosen by date: codes of the type tables that stand for the weapon a soldier of a
// nation carried at the scenario date, and the class of an arm for the fire rules.

// 0 ordinary (or none), 1 machine gun, 2 flamethrower.
int32_t SmallArmClassCode(int32_t smallArm);

// The small arm that a code stands for at the current date. A draw of 0..99 from the shared
// generator decides among the arms of the date when randomise is set; otherwise the middle
// draw 49, so that views that must not disturb the simulation see a fixed answer.
int32_t ResolveSmallArmCode(int32_t code, bool randomise);

// Whether a new arm had reached the draw's share of the troops by the date.
bool DateChanceReached(int32_t date, int32_t draw);

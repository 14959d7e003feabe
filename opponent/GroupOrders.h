#pragma once
#include <cstdint>

class Unit;

// While a group's orders are given: the fixed byte of the objective it heads for, and how close
// a squad must be to count as support for another.
extern uint8_t gObjectiveFixed;
extern float gSupportRadius;

// Whether the unit takes part in its group's orders this turn: active, not a fortification or
// aircraft, commanded by the planned side (a captured unit by its captor), not riding along and
// not broken.
bool IsRatedForOrders(Unit& unit);
// The share of a heading group, nearest the objective first, whose urge to press on is damped:
// by the unit's kind, armour and arms.
float FrontRunnerShare(Unit& unit);

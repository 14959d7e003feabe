#pragma once
#include <cstdint>

class InfantryUnit;
class Unit;
class VehicleUnit;

// The state that the fire scoring, the target evaluation and the target choice share for the
// length of one search. One thread; a search never starts inside another.
struct ScoringContext {
    // Set only while the battle-wide nearby search runs: the evaluation skips what an idle
    // unit does not weigh (the arc look, the supply, the turn time).
    bool evaluationPass = false;
    // Set while a vehicle's second weapon is being scored.
    bool secondaryWeaponSwitch = false;
    // 1 except while ScoreAgainst runs, which holds its engage flag here.
    uint8_t assaultRule = 1;
    // Candidates standing on a structure (a building, wall or bridge) are left out of the per-step
    // search: set for a unit that a structure under it keeps from firing.
    bool terrainExclusion = false;
    // The unit about to be accepted; the friendly-proximity test skips it.
    Unit* beingScored = nullptr;
};

extern ScoringContext gScoring;

// The unit as a vehicle or an infantry unit; null when it is not one.
VehicleUnit* AsVehicle(Unit& unit);
InfantryUnit* AsInfantry(Unit& unit);

// A vehicle's second-weapon flag (the small arm stands in for the main weapon); 0 for the others.
bool SecondaryWeaponFlag(Unit& unit);
void SetSecondaryWeaponFlag(Unit& unit, bool on);
// The second target link: the target the unit held as the turn began.
Unit* SecondTarget(Unit& unit);

// Kind answers that only the scoring asks for.
// The unit's own hiding answer: any kind by its hide byte, infantry only while its order state is
// 0 (and then, with the hide byte clear, the negation of the flag).
bool IsHiddenUnit(Unit& unit, bool flag);
// An infantry unit's order-state word (the action it chose this step); 0 for other units.
int32_t InfantryOrderState(Unit& unit);
// An infantry unit that hides, whose order state is 2 or whose first waypoint is of order type 2;
// never another kind.
bool HasPriorityOrder(Unit& unit);
// Infantry whose weapon needs no laying (weapon 188) takes no time to bear.
bool SkipsTurnTime(Unit& unit);
// Infantry with no rounds left and no weapon of its own to fall back on.
bool IsAmmunitionLow(Unit& unit);
// The unit's point test asked at the other unit's place.
bool CanFireAtPoint(Unit& unit, Unit& other);
// Degrees a step the unit turns (0 for kinds that do not turn).
float UnitTurnRate(Unit& unit);
// Seconds a shot of the unit takes: the reload plus the aim time, never 0.
float ShotCycleSeconds(Unit& unit);
// A unit is in motion when it moves or hangs between floor and ground.
bool IsInMotion(Unit& unit);
// Two or more waypoints, or one that is more than a turn on the spot.
bool HasMovementOrder(Unit& unit);

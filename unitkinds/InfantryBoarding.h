#pragma once
#include <cstdint>

class Unit;

// Infantry and the vehicles that carry it: getting to the vehicle, climbing aboard, riding along,
// deciding to get off and where the men land. The operations are InfantryUnit's; these are the
// measures they share with the tests.

// Men jump down this far from the carrier's centre, towards its rear quarter.
constexpr float kDismountDistance = 5.0f;
// The rear arc they land in: from this many degrees off the carrier's facing, over the spread.
constexpr float kDismountArcStart = 140.0f;
constexpr float kDismountArcSpread = 80.0f;
// A carrier going slower than this (metres a step) is nearly still.
constexpr float kNearlyStillSpeed = 0.11f;
// A waypoint this close is reached on foot rather than by riding on.
constexpr float kWalkingReach = 30.0f;
// Delay (seconds) the carrier's crew loses while men get off: armed men are quick about it.
constexpr float kArmedDismountDelay = 10.0f;
constexpr float kUnarmedDismountDelay = 45.0f;

// Whether the unit is under way: two or more waypoints, or one that is not a halt.
bool HasMoveOrder(const Unit& unit);

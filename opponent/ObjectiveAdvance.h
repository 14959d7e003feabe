#pragma once
#include "units/SideTypes.h"
#include <cstdint>

class Battlefield;
class ObjectiveFlag;
class ObjectiveGroup;
class Unit;

// Sends the unit toward the objective group: a withdrawing unit near it leaves over its own map
// edge; another may stay when close, else takes a random reachable point around the objective
// and keeps its route, follows a friend's or plots its own. 1 when the unit keeps or gets a
// route, 0 when it stays. contact, when given, reports a contact on the way.
int32_t PlanAdvanceToObjective(Unit& unit, ObjectiveGroup& group, uint8_t* contact);
// A random point of the group that is neutral or held by the other side than the planned one;
// null when there is none.
ObjectiveFlag* PickObjectivePoint(ObjectiveGroup& group);
// Whether some enemy infantry (of side enemySide) threatens the point.
bool IsNearEnemyInfantry(float px, float py, SideNumber enemySide);
// Appends the waypoint one metre beyond the map edge (0..3) that takes the unit off the map; at
// the waypoint limit it replaces the last.
void AppendExitWaypoint(Unit& unit, Battlefield& map, int32_t edge);

#pragma once
#include <cstdint>
#include <vector>

class PointerList;

// As FindUnitsNear, but only the list's vehicles (units made as VehicleUnit) are handed out: the
// indices, in ascending order, of the vehicles that may stand within `reach` of a point on either
// axis, never fewer than do. A walk that turns every other unit away and makes its own distance
// test does what a walk over the whole list does. Only the vehicles are compared with what the
// grid holds at each question, so a question costs by the vehicles, not by every unit.
void FindVehiclesNear(const PointerList& units, float x, float y, float reach, std::vector<int32_t>& out);

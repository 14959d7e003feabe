#pragma once
#include <cstdint>
#include <vector>

class PointerList;

// The indices, in ascending order, of the units of a list that may stand within `reach` of a
// point on either axis: a superset of those that do, never fewer. Inside a still period they are
// found through a grid brought level with the list once; outside one every place is tested. A
// walk over them that makes its own distance test before anything else does what a walk over the
// whole list does.
void FindUnitsNear(const PointerList& units, float x, float y, float reach, std::vector<int32_t>& out);

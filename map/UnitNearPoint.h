#pragma once

#include "units/SideTypes.h"

// Whether a set-up zone marker (a fortification of type 3) of the side stands within 20 m of the
// ground point in the current battle. The side is a side byte, compared with the marker's own
// byte: a reading that took a zero byte for side 0 would find the other side's markers, so it is
// not taken.
bool FindUnitNearPoint(float x, float y, SideByte side);

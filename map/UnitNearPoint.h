#pragma once

// Whether a set-up zone marker (a fortification of type 3) of the side (false: side byte 0,
// true: side byte 1) stands within 20 m of the ground point in the current battle.
bool FindUnitNearPoint(float x, float y, bool side);

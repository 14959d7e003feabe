#pragma once

class Unit;

// 3-D distance between the two units' points, each at its elevation.
float UnitDistance3D(Unit& a, Unit& b);
// The same with the two elevations already known.
float UnitDistance3DAt(const Unit& a, float aHeight, const Unit& b, float bHeight);
// 3-D distance between the two units' eyes: each at its elevation plus its eye height.
float UnitEyeDistance(Unit& a, Unit& b);

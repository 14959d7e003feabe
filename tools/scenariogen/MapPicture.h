#pragma once
#include <string>

class Battle;

// A picture of the battle's map for a person to look at: the ground shaded by its height with
// contour lines, water, roads, woods and fields, buildings, the set-up zones' edges, the flags,
// the units of both sides (Allies blue, Axis red; fortifications as bars; waiting groups as
// triangles at their entry points). North is up.
bool WriteScenarioMapPicture(Battle& battle, const std::string& path);

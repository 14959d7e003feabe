#pragma once
#include "units/SideTypes.h"
#include <cstdint>

class Array2D;
class ObjectiveGroup;
class RootObject;
class Unit;

// How crowded a candidate set-up point is by the planned side's units already in its groups.
struct CrowdingRecord {
    float sum = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    // The unit being placed, which never crowds itself.
    Unit* unit = nullptr;
};

// The rating of a set-up point for the unit: -999 off the map or where it cannot go, -1 where it
// cannot fire. The unit is left standing at the point.
float RateSetupPosition(Unit* unit, Array2D& sightMap, float x, float y, bool supportWeapon, bool spotter,
                        bool fighting);
// Puts the unit at the best point of its set-up zone; where none will do it stays (and a unit
// parked off the map comes back).
void PlaceUnitInSetupZone(Unit* unit, Array2D& sightMap, bool noCentreWeight);
// Puts the unit at the best point of its zone near the group's centre: 1 when placed, 0 (the unit
// stays) when no point rated 0 or more.
int32_t PlaceUnitAtObjective(Unit* unit, Array2D& sightMap, ObjectiveGroup* group);
// How far from an objective group's centre the unit may garrison it.
float ObjectiveReachRadius(Unit* unit);

// Plan-group walk of the crowding sum: each group's units add to the record.
void SumCrowding(RootObject* group, void* record);
// Within 30 m of the record's point a unit adds (30 - d)^3.
void AddCrowding(RootObject* unit, void* record);

// Whether the cell's set-up zone code is one the unit may stand in.
bool IsUnitZoneCode(const Unit& unit, int32_t zoneCode);
// The depth preference of a set-up point for a side (0 or 1): deeper toward its own edges is
// better, pulled toward 1 when the battle's sight is short.
float SetupDepthProduct(SideNumber side, float x, float y);

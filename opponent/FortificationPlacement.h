#pragma once
#include <cstdint>

#include "framework/RootObject.h"

class Array2D;
class ObjectList;
class Unit;

// One scored cell of the planned side's set-up zone that a fortification may take. Scores are
// kept in 32 bits: a trench's view-based score reaches 200,000.
class PlacementCandidate : public RootObject {
  public:
    PlacementCandidate(int16_t column, int16_t row, int32_t cellScore, uint16_t zoneCode)
        : i(column), j(row), score(cellScore), zone(zoneCode)
    {
    }
    int16_t i = 0;
    int16_t j = 0;
    int32_t score = 0;
    // The score with this unit's random spread, the sort key.
    int32_t spread = 0;
    uint16_t zone = 0;
};

// How many cells around another unit of the side a fortification type keeps away from.
int32_t FortificationSpoilRadius(int32_t type);
// Off the map, or ground that units pass along (roads, bridges, fords and the like).
bool IsPassageTerrain(float x, float y);
// The score of coarse cell (i, j) for the fortification's type: 1 the worst of the zone, higher
// better; the trench reads the sight map when given.
int32_t RateFortificationCell(int32_t i, int32_t j, Unit* unit, const Array2D* sightMap);
// Rates the zone for the batch's type, keeps the type off the side's other units, and puts each
// fortification of the batch in the best cell left (with a random spread).
void PlaceFortificationBatch(ObjectList& batch, const Array2D* sightMap);

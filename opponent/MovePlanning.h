#pragma once
#include <cstdint>

#include "framework/PointerList.h"
#include "units/SideTypes.h"

class Battlefield;
class Unit;

// A list of units for one planning step that owns none of them.
class UnitWorkList : public PointerList {
  public:
    UnitWorkList()
    {
        Initialize();
        DisownItems();
    }
    ~UnitWorkList() override = default;
};

// What one unit's move decision looks at: the enemies around it by quadrant (0 dx > 0 and
// dy > 0, 1 dx <= 0 and dy > 0, 2 both <= 0, 3 dx > 0 and dy <= 0) and those selected from them.
struct MoveContext {
    // The enemy's side number.
    SideNumber enemySide;
    float x = 0.0f;
    float y = 0.0f;
    UnitWorkList quadrants[4];
    UnitWorkList selected;
    Unit* unit = nullptr;
};

// Marks the cell rating of the unit's present place.
constexpr int32_t kPresentCell = -999;

// Fills the context's enemy lists for the unit: each quadrant's best three targets and, for an
// armoured unit, each quadrant's two worst threats besides.
void CollectMoveEnemies(Unit& unit, MoveContext& context);
// The rating of the 20-m cell (cx, cy) for the unit (kPresentCell: its own point): -1 off the
// map or without a usable point. The point and the enemy it would fight from there are written
// out. Every unit stands where it stood afterwards.
float RateMovePosition(Unit& unit, int32_t cx, int32_t cy, MoveContext& context, float bar, float* outX,
                       float* outY, Unit** outTarget);
// Routes the unit to the point and gives the route its order type; false when no route was found
// (the unit is left without waypoints). A unit already on the point's 2-m cell gets no route
// waypoint. contact, when given, tells that a team would cross open ground within 60 m.
bool RouteUnitToPoint(Unit& unit, float px, float py, bool engage, bool careful, uint8_t* contact);
// Moves the waypoints of the first 200 m of a careful route a little aside within their own
// ground, so that a column does not walk one line; slow units (speed class 2 or less) keep theirs.
void SpreadCarefulRoute(Unit& unit, Battlefield& map);
// Whether every point tested along the segment, one each 20 m and both ends, has cover to move
// through.
bool IsSegmentOpen(float x1, float y1, float x2, float y2);
// The weight of a cell r cells out (Chebyshev) in the wide search.
float RingWeight(int32_t r);

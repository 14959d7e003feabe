// The order line shown while an order is plotted.
#include "map/Battlefield.h"
#include "units/CycleRules.h"
#include "units/Unit.h"

namespace {
// The order that moves infantry into a building may only end on a building floor.
constexpr int32_t kIntoBuildingOrder = 33;
} // namespace

Unit::MoveLine Unit::PlanMoveLine(float px, float py)
{
    MoveLine line;
    const Battlefield* map = Battlefield::Current();
    float testX = px;
    float testY = py;
    float freeX = px;
    float freeY = py;
    // A hidden obstacle at the point is not shown to the player: the point beside it is tested.
    if (FindObstacleAtPoint(px, py, &freeX, &freeY)) {
        testX = freeX;
        testY = freeY;
    }
    line.accepted = CanEnter(testX, testY, 1);
    const int32_t plotted = map ? map->plotOrderCode : 0;
    if (line.accepted && plotted == kIntoBuildingOrder) {
        const int32_t type = map->TerrainAt(testX, testY);
        line.accepted = type == 46 || type == 49;
    }
    line.orderType = FindOrderTypeIndex(plotted);
    line.vehicle = kind == kVehicle;
    if (waypointCount > 0) {
        const Waypoint& last = waypoints[waypointCount - 1];
        line.fromX = last.x;
        line.fromY = last.y;
        line.fromHeight = last.height;
    } else {
        line.fromX = x;
        line.fromY = y;
        line.fromHeight = GetElevation();
    }
    line.toX = px;
    line.toY = py;
    line.toHeight = map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f;
    return line;
}

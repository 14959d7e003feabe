#pragma once
#include <cstdint>

class Battlefield;
class Unit;

// A way across the map as waypoints after the start: entry 0 first, the last nearest the goal.
struct RouteRecord {
    static constexpr int kMaxWaypoints = 50;
    int32_t count = 0;
    float x[kMaxWaypoints] = {};
    float y[kMaxWaypoints] = {};
};

constexpr int32_t kRouteFound = 2;
constexpr int32_t kRouteOutOfNodes = 1;
constexpr int32_t kRouteNone = 0;

// The search's node pool: the 20 MB the search may take, cut into nodes of 32 bytes. The count
// is fixed so that running out of nodes happens alike on every machine.
constexpr int32_t kRouteNodePoolBytes = 20971520;
constexpr int32_t kRouteNodeBytes = 32;
constexpr int32_t kRouteNodePool = kRouteNodePoolBytes / kRouteNodeBytes;

// A route for the unit over the cost grid of its planning class (built here when missing),
// from the first point to the second. kRouteFound with the route written; kRouteOutOfNodes when
// the pool ran out; kRouteNone when the unit cannot enter the goal or no way leads there. With
// pastEdge a goal off the map leads the last waypoint 2 m beyond that edge.
int32_t RouteSearch(Battlefield& map, Unit& unit, float x0, float y0, float x1, float y1, RouteRecord* route,
                    bool pastEdge);

// Caps the nodes one search may use below the pool (a positive count), or restores the pool.
void SetRouteNodeBudget(int32_t nodes);

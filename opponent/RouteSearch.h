#pragma once
#include <cstdint>

class Unit;

// A way across the map: the points to walk through, the goal last.
struct Route {
    static constexpr int kMaxPoints = 256;
    int32_t count = 0;
    float x[kMaxPoints] = {};
    float y[kMaxPoints] = {};
};

constexpr int32_t kRouteFound = 2;
constexpr int32_t kRouteNone = 0;

// A route for the unit from one point to another over ground it may enter; kRouteFound with the
// route filled, else kRouteNone. mode 1 is the plain shortest way.
int32_t RouteSearch(Unit& unit, float fromX, float fromY, float toX, float toY, int32_t mode, Route& route);

#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "opponent/RouteSearch.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

namespace {

constexpr float kDegrees = 0.017453292519943295f;
constexpr int32_t kHaltOrder = 17;
constexpr int32_t kReverseOrder = 10;
constexpr int32_t kPlainMoveOrder = 4;
// The leading figure's stances while it throws: on the move, and standing.
constexpr uint32_t kThrowMoving = 8;
constexpr uint32_t kThrowStill = 9;
// Waypoints a route may fill; the 51st record is kept spare for the final halt.
constexpr int kRouteWaypoints = 50;
// Two waypoints closer than this on each axis are the same point.
constexpr float kSamePoint = 0.01f;

bool InsideMap(float px, float py)
{
    const Battlefield* map = Battlefield::Current();
    return map && px >= 0.0f && py >= 0.0f && px < map->WidthMetres() && py < map->HeightMetres();
}

float GroundAt(float px, float py)
{
    const Battlefield* map = Battlefield::Current();
    return map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f;
}

Waypoint PlainWaypoint(float px, float py, int32_t orderType)
{
    Waypoint w;
    w.x = px;
    w.y = py;
    w.height = GroundAt(px, py);
    w.orderType = orderType;
    return w;
}

int32_t Clock()
{
    return gBattle ? gBattle->stepClock : 0;
}

// A vehicle looks for its way round from a point off its nose, or off its tail while it backs.
float ProbeSign(const Unit& unit)
{
    const auto* vehicle = dynamic_cast<const VehicleUnit*>(&unit);
    return vehicle && vehicle->IsReversing() ? -1.0f : 1.0f;
}

} // namespace

void Unit::SetRoute(const RouteRecord& route, int32_t orderType)
{
    const int32_t count = std::clamp(route.count, 0, kRouteWaypoints);
    for (int i = count - 1; i >= 0; --i) {
        waypoints[i] = PlainWaypoint(route.x[i], route.y[i], orderType);
        waypoints[i].plotState = i == count - 1 ? 3 : 2;
    }
    waypointCount = count;
}

void Unit::ReplaceFirstLegWithRoute(const RouteRecord& route, int32_t orderType)
{
    const int rest = std::max(0, waypointCount - 1);
    Waypoint later[kMaxWaypoints];
    std::copy(waypoints + 1, waypoints + 1 + rest, later);
    waypointCount = std::clamp(route.count, 0, kRouteWaypoints);
    for (int i = 0; i < waypointCount; ++i)
        waypoints[i] = PlainWaypoint(route.x[i], route.y[i], orderType);
    for (int k = 0; k < rest && waypointCount < kRouteWaypoints; ++k)
        waypoints[waypointCount++] = later[k];
}

void Unit::SetStanceAll(int32_t value)
{
    const uint32_t stance = static_cast<uint32_t>(value);
    for (int i = 0; i < 3; ++i) {
        MemberRecord& member = members[i];
        if (member.state == stance)
            continue;
        // A man still in the middle of a throw finishes it before he takes the new stance.
        if (i == 0 && (member.state == kThrowMoving || member.state == kThrowStill))
            if (const InfantryUnit* infantry = AsInfantryUnit(); infantry && infantry->aimTimer != 0.0f)
                continue;
        member.state = stance;
        gUnitChanged = 1;
    }
}

void Unit::ProbeAhead()
{
    if (speed == 0.0f || retryCounter <= 0)
        return;
    if (!(waypointCount >= 2 || (waypointCount == 1 && waypoints[0].orderType != kHaltOrder)))
        return;
    const float dx = waypoints[0].x - x, dy = waypoints[0].y - y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Standing on its first waypoint, the unit probes the ground it stands on.
    const float reach = kind == kVehicle ? 25.0f : 12.5f;
    const float f = distance > 0.0f ? std::min(reach / distance, 0.5f) : 0.5f;
    if (kind == kVehicle)
        probing = 1;
    const bool refused = !CanEnter(x + dx * f, y + dy * f, 1);
    probing = 0;
    if (refused && !ReplanBlockedRoute(false, false, false)) {
        routeFailureMark = -9999;
        ++retryCounter;
        ReplanBlockedRoute(false, false, true);
    }
}

bool Unit::ReplanBlockedRoute(bool giveUp, bool narrow, bool lastTry)
{
    if (!active) {
        ClearWaypoints();
        return true;
    }
    if (giveUp)
        return EscapeBlockedPosition(narrow);
    // On a vehicle's first last try one pass searches from 9 m off its nose (or tail), when that
    // point lies on the map; only after such a pass does a second one follow.
    bool offsetPass = false;
    if (lastTry && kind == kVehicle && retryCounter == 5) {
        const float ox = x + ProbeSign(*this) * 9.0f * std::cos(facing * kDegrees);
        const float oy = y + ProbeSign(*this) * 9.0f * std::sin(facing * kDegrees);
        offsetPass = InsideMap(ox, oy);
    }
    while (retryCounter > 0 && waypointCount > 0) {
        float sx = x, sy = y;
        if (offsetPass) {
            sx = x + ProbeSign(*this) * 9.0f * std::cos(facing * kDegrees);
            sy = y + ProbeSign(*this) * 9.0f * std::sin(facing * kDegrees);
        }
        --retryCounter;
        if (retryCounter == 0 || Clock() - routeFailureMark < 5)
            return ReplanBlockedRoute(true, false, true);
        routeFailureMark = Clock();
        int32_t type = waypoints[0].orderType;
        if (type == 14)
            type = kReverseOrder;
        RouteRecord route;
        Battlefield* map = Battlefield::Current();
        if (!map)
            break;
        map->BuildRouteCostGrid(SideNumberOf(side), GetPlanningClass());
        auto search = [&](float gx, float gy) {
            return RouteSearch(*map, *this, sx, sy, gx, gy, &route, true) == kRouteFound;
        };
        // A found route may be empty when the unit already stands on its goal's cell.
        auto endX = [&] { return route.count > 0 ? route.x[route.count - 1] : x; };
        auto endY = [&] { return route.count > 0 ? route.y[route.count - 1] : y; };
        if (CanEnter(waypoints[0].x, waypoints[0].y, 1) && search(waypoints[0].x, waypoints[0].y)) {
            map->FreeRouteCostGrids();
            const Waypoint last = waypoints[waypointCount - 1];
            const bool keepLast = last.orderType == 14 || last.orderType == 12;
            ReplaceFirstLegWithRoute(route, type);
            SetMovementOrder(nullptr, type, false, endX(), endY());
            // An empty route (the unit stands on the waypoint's cell) leaves the kept waypoint
            // as the whole path.
            if (keepLast && waypointCount < kRouteWaypoints) {
                waypointCount = std::max(waypointCount, 1);
                waypoints[waypointCount - 1] = last;
            }
            return true;
        }
        if (waypointCount >= 2 && !(waypointCount == 2 && waypoints[1].orderType == kHaltOrder)) {
            int i = 2;
            while (i < waypointCount &&
                   (waypoints[i].orderType == type || waypoints[i].orderType == kHaltOrder))
                ++i;
            if (waypoints[waypointCount - 1].orderType == 14)
                i = waypointCount;
            if (i < waypointCount && search(waypoints[i - 1].x, waypoints[i - 1].y)) {
                map->FreeRouteCostGrids();
                Waypoint kept[kMaxWaypoints];
                const int keptCount = waypointCount - i;
                std::copy(waypoints + i, waypoints + waypointCount, kept);
                SetRoute(route, waypoints[0].orderType);
                SetMovementOrder(nullptr, waypoints[0].orderType, false, endX(), endY());
                for (int k = 0; k < keptCount && waypointCount < kMaxWaypoints; ++k)
                    waypoints[waypointCount++] = kept[k];
                // The spare record always holds where the path was meant to end.
                waypoints[kMaxWaypoints - 1] = kept[keptCount - 1];
                return true;
            }
        }
        const int goal = waypointCount > 1 && waypoints[waypointCount - 1].orderType == kHaltOrder
                             ? waypointCount - 2
                             : waypointCount - 1;
        if (search(waypoints[goal].x, waypoints[goal].y)) {
            map->FreeRouteCostGrids();
            SetRoute(route, waypoints[0].orderType);
            SetMovementOrder(nullptr, waypoints[0].orderType, false, endX(), endY());
            return true;
        }
        if (retryCounter > 1)
            retryCounter = 1;
        if (!offsetPass)
            break;
        offsetPass = false;
    }
    if (Battlefield* map = Battlefield::Current())
        map->FreeRouteCostGrids();
    if (!lastTry && retryCounter > 0)
        return false;
    ClearWaypoints();
    return true;
}

bool Unit::EscapeBlockedPosition(bool narrow)
{
    const float oldX = x, oldY = y, oldFacing = facing;
    float startX = x, startY = y;
    bool fromOffset = false;
    if (kind == kVehicle) {
        const float ox = x + ProbeSign(*this) * 5.0f * std::cos(facing * kDegrees);
        const float oy = y + ProbeSign(*this) * 5.0f * std::sin(facing * kDegrees);
        x = ox;
        y = oy;
        // The point off its nose is a start only when the vehicle can get there: held where it
        // stands by a vehicle in its way, it would otherwise be sent on through that vehicle,
        // find itself held again the next step and be sent there once more, standing for good.
        // The way there is walked as an escape line is, half a metre at a time.
        bool reachable = GetMoveSpeed(nullptr) != 0.0f && InsideMap(ox, oy);
        const float stepX = (ox - oldX) / 10.0f, stepY = (oy - oldY) / 10.0f;
        for (int s = 0; s < 10 && reachable; ++s) {
            x = oldX + stepX * static_cast<float>(s);
            y = oldY + stepY * static_cast<float>(s);
            reachable = GetMoveSpeed(nullptr) > 0.0f && InsideMap(x, y) && !gMoveBlocked;
        }
        if (reachable) {
            startX = ox;
            startY = oy;
            fromOffset = true;
        }
        x = oldX;
        y = oldY;
    }
    const float step = waypointCount > 0 && waypoints[0].orderType == kReverseOrder ? -0.5f : 0.5f;
    const float limit = narrow ? 91.0f : 180.0f;
    bool found = false;
    float offset = 15.0f;
    float reachedX = 0.0f, reachedY = 0.0f;
    while (std::fabs(offset) < limit) {
        facing = oldFacing + offset;
        x = startX;
        y = startY;
        bool clear = true;
        for (int s = 0; s < 30 && clear; ++s) {
            clear = GetMoveSpeed(nullptr) > 0.0f && InsideMap(x, y) && !gMoveBlocked;
            if (clear) {
                x += step * std::cos(facing * kDegrees);
                y += step * std::sin(facing * kDegrees);
            }
        }
        if (clear) {
            found = true;
            reachedX = x;
            reachedY = y;
            break;
        }
        offset = offset < 0.0f ? 7.5f - offset : -offset;
    }
    x = oldX;
    y = oldY;
    facing = oldFacing;
    if (!found)
        return false;
    // A vehicle held where it stands escapes again from the same point off its nose, whose path
    // already begins there with the line of the last escape behind it: the new line takes the
    // place of that one. Laying the start point in front once more each step would double the
    // escape point until the path was full and the point it was sent to had fallen off its end.
    const bool startAlreadyFirst = kind == kVehicle && fromOffset && waypointCount >= 2 &&
                                   std::fabs(waypoints[0].x - startX) < kSamePoint &&
                                   std::fabs(waypoints[0].y - startY) < kSamePoint;
    if (waypointCount == 1) {
        waypoints[1] = waypoints[0];
        waypointCount = 2;
    }
    const int32_t oldType = waypointCount > 0 ? waypoints[0].orderType : kPlainMoveOrder;
    Waypoint& line = waypoints[startAlreadyFirst ? 1 : 0];
    line = PlainWaypoint(reachedX, reachedY, oldType);
    if (kind == kVehicle && std::fabs(offset) > 90.0f)
        line.orderType = oldType == kReverseOrder ? kPlainMoveOrder : kReverseOrder;
    waypointCount = std::clamp(waypointCount, 1, kRouteWaypoints);
    if (startAlreadyFirst) {
        waypoints[0] = PlainWaypoint(startX, startY, waypoints[1].orderType);
    } else if (kind == kVehicle && fromOffset) {
        const int moved = std::min(waypointCount, kRouteWaypoints - 1);
        std::copy_backward(waypoints, waypoints + moved, waypoints + moved + 1);
        waypoints[0] = PlainWaypoint(startX, startY, waypoints[1].orderType);
        waypointCount = moved + 1;
    }
    return true;
}

// A unit's orders: the path of waypoints that the orders menus and the opponent plot and the
// action phase follows.
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "map/Battlefield.h"
#include "units/CycleRules.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/Unit.h"
#include "units/orders/FloorQuestion.h"

namespace {

// These four are order codes, as callers pass them to IssueOrder.
constexpr int32_t kHideToggle = 36;
constexpr int32_t kHaltPoint = 37;
constexpr int32_t kAlwaysAccepted = 28;
constexpr int32_t kEnterBuilding = 33;
// These two are rows of the order type table, which is what a waypoint's orderType holds.
// FindOrderTypeIndex turns a code into a row, so the two sets of numbers must not be compared with
// each other.
constexpr int32_t kPinnedOrderType = 6;
constexpr int32_t kBuildingOrderType = 15;

// States 0 and 1 mark orders of an earlier turn, 2 and 3 those of this turn; the odd value of each
// pair is given to the end of a run. Despite the name, this tells old from new and not whether the
// waypoint ends the path.
bool IsLast(int32_t state)
{
    return state == 0 || state == 1;
}

// Type 48 counts as a building here, but the tests for orders that must end in a building take
// only 46 and 49.
bool IsBuildingType(int32_t type)
{
    return type == 46 || type == 48 || type == 49;
}

const OrderTypeRecord& OrderType(int32_t row)
{
    return gOrderTypeTable.Row(row);
}

float GroundAt(float px, float py, bool upperFloor)
{
    const Battlefield* map = Battlefield::Current();
    if (!map)
        return 0.0f;
    return static_cast<float>(upperFloor ? map->SurfaceHeight(px, py) : map->GroundHeight(px, py));
}

// Without a map this gives 0, which matches no building type, so an order into a building is
// refused.
int32_t TerrainAt(float px, float py)
{
    const Battlefield* map = Battlefield::Current();
    return map ? map->TerrainAt(px, py) : 0;
}

bool Computing()
{
    return gBattle && gBattle->computing;
}

} // namespace

// Runs in stages: the hide toggle returns early, then come the entry test and the mobility test,
// and only then is a slot chosen and filled. With replaceFirst the order goes into slot 0,
// otherwise to the end of the path. With newOrder it is marked as given this turn and its place is
// kept as the anchor that MoveWaypointTo falls back on.
void Unit::IssueOrder(float px, float py, int32_t orderCode, Unit*, bool skipBuildingPrompt,
                      bool replaceFirst, bool computeDelay, bool newOrder)
{
    // Hiding takes effect where the path ends: at the unit itself when it has no waypoints,
    // otherwise at the last waypoint.
    if (orderCode == kHideToggle) {
        if (waypointCount == 0) {
            hide = hide ? 0 : 1;
            pauseCount = 0;
        } else {
            Waypoint& last = waypoints[waypointCount - 1];
            last.hide = last.hide ? 0 : 1;
        }
        DropBlockedWaypoints();
        return;
    }
    if (orderCode != kHaltPoint && orderCode != kAlwaysAccepted) {
        float askX = px;
        float askY = py;
        float freeX = px;
        float freeY = py;
        // Only the entry test uses the free point; the waypoint is still stored at the point that
        // was asked for.
        if (FindObstacleAtPoint(px, py, &freeX, &freeY)) {
            askX = freeX;
            askY = freeY;
        }
        bool accepted = CanEnter(askX, askY, 1);
        if (accepted && orderCode == kEnterBuilding) {
            const int32_t type = TerrainAt(px, py);
            accepted = type == 46 || type == 49;
        }
        if (!accepted) {
            DropBlockedWaypoints();
            return;
        }
    }
    // Infantry may be given a halt even when it cannot move at all, and with speed class 0 a halt
    // is the only order it takes.
    const bool cannotMove = (!CanMoveAtAll() && !(kind == kInfantry && orderCode == kHaltPoint)) ||
                            (kind == kInfantry && GetSpeedClass() == 0 && orderCode != kHaltPoint);
    if (cannotMove) {
        RetakeTurnStartAnchors();
        return;
    }

    int32_t index = 0;
    bool hadWaypoints = false;
    if (!replaceFirst) {
        if (waypointCount < WaypointLimit()) {
            // An order added after a halt takes the halt's slot. With three waypoints, the last a
            // halt, index is 2 and the count stays 3; without the halt, index is 3 and the count
            // becomes 4.
            if (waypointCount > 0 && waypoints[waypointCount - 1].orderType == kHaltOrderType)
                index = waypointCount - 1;
            else
                index = waypointCount++;
        } else {
            // A full path: the last order is overwritten.
            index = WaypointLimit() - 1;
        }
    } else {
        // Noted before the count is raised to 1, so that the old order type is kept below only if
        // slot 0 really held an order.
        hadWaypoints = waypointCount > 0;
        if (waypointCount == 0)
            waypointCount = 1;
    }
    Waypoint& point = waypoints[index];
    const int32_t keptType = point.orderType;
    point.x = px;
    point.y = py;
    point.height = GroundAt(px, py, false);

    if (orderCode == kHaltPoint) {
        point.orderType = kHaltOrderType;
        // A halt with nothing before it describes the unit as it stands. Its hide must be copied
        // here, because the end of the method clears it.
        if (index == 0) {
            point.upperFloor = heightAboveGround > 0.5f ? 1 : 0;
            point.hide = hide;
            point.plotState = 1;
        } else {
            // The halt becomes the new end of the path, so it takes over the end mark and the hide
            // of the order before it. A previous state of 3 becomes 2 and the halt gets 3; a
            // previous 1 becomes 0 and the halt gets 1. The halt's state is read first, before the
            // previous one changes.
            Waypoint& previous = waypoints[index - 1];
            point.plotState = IsLast(previous.plotState) ? 1 : 3;
            point.upperFloor = previous.upperFloor;
            point.hide = previous.hide;
            if (previous.plotState == 1)
                previous.plotState = 0;
            else if (previous.plotState == 3)
                previous.plotState = 2;
            previous.hide = 0;
        }
    } else {
        point.orderType = FindOrderTypeIndex(orderCode);
        if (replaceFirst && hadWaypoints && OrderType(keptType).keepOnReplace)
            point.orderType = keptType;
        point.upperFloor = 0;
        point.hide = 0;
        if (!newOrder) {
            // An added order that is not new turns the whole path into orders of an earlier turn:
            // 0 throughout, with 1 on the last.
            if (!replaceFirst) {
                for (int32_t i = 0; i < waypointCount; ++i)
                    waypoints[i].plotState = 0;
                point.plotState = 1;
            } else {
                point.plotState = waypointCount == 1 ? 1 : 0;
            }
        } else {
            point.plotState = 3;
            turnStartWaypoints[index].x = px;
            turnStartWaypoints[index].y = py;
            turnStartWaypoints[index].upperFloor = 0;
            // Only a mark of this turn is moved on. A path of 0, 1 becomes 0, 1, 3 and then 0, 1,
            // 2, 3, so the end of the earlier orders stays visible.
            if (index > 0 && waypoints[index - 1].plotState == 3)
                waypoints[index - 1].plotState = 2;
        }
        if (index > 0)
            waypoints[index - 1].hide = 0;
        // If the path begins with an order of an earlier turn, the unit is already carrying it out
        // and its delay is left as it was.
        if (computeDelay && (waypoints[0].plotState == 2 || waypoints[0].plotState == 3))
            ComputeCommandDelay(false, false);
        // An unarmed unit sent into a building is asked which floor it takes.
        if (!skipBuildingPrompt && !(gBattle && gBattle->quiet) && orderCode != kEnterBuilding &&
            IsBuildingType(TerrainAt(px, py)) && IsUnarmed())
            FloorQuestion::Ask(this);
    }
    hide = 0;
    DropBlockedWaypoints();
}

// Makes the present places of the waypoints the ones from which MoveWaypointTo measures later
// shifts.
void Unit::RetakeTurnStartAnchors()
{
    for (int32_t i = 0; i < waypointCount && i < kMaxWaypoints; ++i) {
        turnStartWaypoints[i].x = waypoints[i].x;
        turnStartWaypoints[i].y = waypoints[i].y;
        turnStartWaypoints[i].upperFloor = waypoints[i].upperFloor;
    }
}

// Any output may be null. On an empty path the outputs are left untouched and the result is false.
bool Unit::GetLastWaypoint(float* outX, float* outY, uint8_t* outUpperFloor) const
{
    if (waypointCount <= 0)
        return false;
    const Waypoint& last = waypoints[waypointCount - 1];
    if (outX)
        *outX = last.x;
    if (outY)
        *outY = last.y;
    if (outUpperFloor)
        *outUpperFloor = last.upperFloor;
    return true;
}

bool Unit::LastOrderIs17() const
{
    return waypointCount > 0 && waypoints[waypointCount - 1].orderType == kHaltOrderType;
}

// Takes back a closing halt and nothing else. The waypoint before it gets the end mark again, 0
// becoming 1 and 2 becoming 3; the command delay is not worked out anew.
void Unit::DeleteLastWaypoint()
{
    if (!LastOrderIs17())
        return;
    --waypointCount;
    if (waypointCount > 0) {
        Waypoint& last = waypoints[waypointCount - 1];
        last.plotState = IsLast(last.plotState) ? 1 : 3;
    }
}

// Removes the last order whatever its type. The one before it gets the end mark while the count
// still includes both; removing the only order also stops the unit.
void Unit::RemoveLastWaypoint()
{
    if (waypointCount <= 0)
        return;
    if (waypointCount == 1) {
        ClearWaypoints();
        StopMotion(true);
    } else {
        Waypoint& last = waypoints[waypointCount - 2];
        if (last.plotState == 0)
            last.plotState = 1;
        else if (last.plotState == 2)
            last.plotState = 3;
        --waypointCount;
        ComputeCommandDelay(false, false);
    }
    if (gBattle && gBattle->selectedIndex > waypointCount - 1)
        gBattle->selectedIndex = waypointCount - 1;
}

// The last waypoint may go whichever turn it is from, but one further up only if it was given this
// turn. The marks move along with their records: removing index 1 from 1, 2, 2, 3 leaves 1, 2, 3.
void Unit::RemoveWaypointAt(int32_t index)
{
    if (index < 0 || index >= waypointCount)
        return;
    if (index == waypointCount - 1) {
        RemoveLastWaypoint();
        return;
    }
    // Orders of earlier turns stand.
    if (waypoints[index].plotState != 2 && waypoints[index].plotState != 3)
        return;
    for (int32_t i = index; i < waypointCount - 1; ++i)
        waypoints[i] = waypoints[i + 1];
    --waypointCount;
    ComputeCommandDelay(false, false);
}

// The turn start delay has to be cleared as well, since ComputeCommandDelay adds it to every new
// result.
void Unit::ClearWaypoints()
{
    waypointCount = 0;
    const int32_t viewing = gGameContext ? gGameContext->ViewingSide() : 0;
    if (SideNumberOf(side) == SideNumber(viewing) && !Computing())
        DropBlockedWaypoints();
    pauseCount = 0;
    commandDelay = 0.0f;
    turnStartDelay = 0.0f;
    if (gBattle) {
        gBattle->UpdatePanel();
        gBattle->selectedIndex = -1;
    }
}

// Turns this turn's orders into earlier ones, after which MoveWaypointTo limits how far they
// shift. A path of 0, 1, 2, 3 becomes 0, 1, 0, 1, so a 1 can also stand in the middle.
void Unit::ClearNewOrderMarks()
{
    for (int32_t i = 0; i < waypointCount; ++i) {
        int32_t& state = waypoints[i].plotState;
        if (state == 2)
            state = 0;
        else if (state == 3)
            state = 1;
    }
}

void Unit::SetWaypointOrderType(int32_t orderCode)
{
    if (!gBattle || gBattle->selectedIndex < 0 || gBattle->selectedIndex >= waypointCount)
        return;
    waypoints[gBattle->selectedIndex].orderType = FindOrderTypeIndex(orderCode);
}

// Gives 0 when the last order allows none after it, or when the new type may not follow and
// differs from the last. A type that cannot itself be followed gives 1; otherwise the free slots
// are counted, so 3 plotted under a limit of 10 would leave 7.
int32_t Unit::RemainingWaypointsFor(int32_t orderCode) const
{
    const int32_t newType = FindOrderTypeIndex(orderCode);
    const OrderTypeRecord& fresh = OrderType(newType);
    if (waypointCount > 0) {
        const int32_t lastType = waypoints[waypointCount - 1].orderType;
        if (!OrderType(lastType).mayBeFollowed)
            return 0;
        if (!fresh.mayFollow && newType != lastType)
            return 0;
    }
    if (!fresh.mayBeFollowed)
        return 1;
    const int32_t left = WaypointLimit() - waypointCount;
    return left < 0 ? 0 : left;
}

bool Unit::MayEditOrders() const
{
    if (!gBattle || gBattle->computing || waypointCount <= 0)
        return false;
    // An order counts as open when its type is not locked and it comes from an earlier turn.
    auto open = [this](int32_t i) {
        return !OrderType(waypoints[i].orderType).locked && IsLast(waypoints[i].plotState);
    };
    if (open(waypointCount - 1) || open(0))
        return true;
    // With no waypoint selected (-1) only the first and last waypoints decide.
    const int32_t selected = gBattle->selectedIndex;
    if (selected >= 0 && selected < waypointCount) {
        if (open(selected))
            return true;
        // A selected waypoint also allows editing when the order after it is of a type that may
        // not follow another.
        if (selected < waypointCount - 1 && !OrderType(waypoints[selected + 1].orderType).mayFollow)
            return true;
    }
    return false;
}

// In metres: level 3 gives (3 + 2) * 5 = 25.
float Unit::WaypointMoveRadius()
{
    return static_cast<float>(GetLevelFor(3) + 2) * 5.0f;
}

// A halt may be put anywhere. For other orders the distance is taken from the anchor and not from
// the waypoint's present place, so repeated small shifts cannot add up beyond the radius.
bool Unit::IsWithinMoveRadius(int32_t index, float px, float py)
{
    if (index < 0 || index >= kMaxWaypoints)
        return false;
    if (waypoints[index].orderType == kHaltOrderType)
        return true;
    const TurnStartWaypoint& anchor = turnStartWaypoints[index];
    return std::hypot(px - anchor.x, py - anchor.y) <= WaypointMoveRadius();
}

void Unit::MoveWaypointTo(int32_t index, float px, float py)
{
    if (index < 0 || index >= waypointCount || !IsSeenByViewer())
        return;
    Waypoint& point = waypoints[index];
    // A pinned order cannot be shifted, and as the first order it holds the whole path in place.
    if (point.orderType == kPinnedOrderType || waypoints[0].orderType == kPinnedOrderType)
        return;
    TurnStartWaypoint& anchor = turnStartWaypoints[index];
    const bool fresh = point.plotState == 2 || point.plotState == 3;
    bool accepted = CanEnter(px, py, 1);
    if (accepted && point.orderType == kBuildingOrderType) {
        const int32_t type = TerrainAt(px, py);
        accepted = type == 46 || type == 49;
        // Only a building order of this turn takes the accepted point as its new anchor; other
        // waypoints of this turn keep the anchor they were plotted at, where a refused move
        // brings them back.
        if (accepted && fresh) {
            anchor.x = px;
            anchor.y = py;
        }
    }
    if (accepted && !fresh) {
        point.upperFloor = anchor.upperFloor;
        if (!IsWithinMoveRadius(index, px, py)) {
            // An earlier order may only be shifted so far from where it stood.
            const float radius = WaypointMoveRadius();
            // The direction of the drag is kept and only its length is cut: a point 40 m from the
            // anchor with a radius of 25 ends up 25 m from it.
            const float heading = HeadingDegrees(px - anchor.x, py - anchor.y) * 3.14159265f / 180.0f;
            px = anchor.x + std::cos(heading) * radius;
            py = anchor.y + std::sin(heading) * radius;
        }
    } else if (!accepted) {
        // A refused move puts the waypoint back at its anchor, on the floor recorded there.
        px = anchor.x;
        py = anchor.y;
        point.upperFloor = anchor.upperFloor;
    }
    point.x = px;
    point.y = py;
    // The floor has to be settled before the height is read, because it decides between the
    // surface and the ground height.
    if (point.upperFloor && !IsBuildingType(TerrainAt(px, py)))
        point.upperFloor = 0;
    point.height = GroundAt(px, py, point.upperFloor != 0);
    if (gBattle)
        gBattle->UpdatePanel();
}

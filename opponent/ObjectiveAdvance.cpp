/*
 * Gives a unit a route toward one group of objective points. A target point is taken from the
 * group, or its centre stands in, and is then blurred: a fixed group gets a sideways shift,
 * another group a random draw tested for terrain and enemy infantry. The unit then keeps a route
 * that already ends near enough, joins a friend's route or is sent to the drawn place. Planning
 * reads the global battle, the current map and the planned side, and gives up without the first
 * two.
 */
#include "opponent/ObjectiveAdvance.h"

#include <cmath>

#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/MovePlanning.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanningGlobals.h"
#include "units/Geometry.h"
#include "units/SideTypes.h"
#include "units/Unit.h"

namespace {

struct ThreatQuery {
    float x = 0.0f;
    float y = 0.0f;
    SideNumber side;
};

// Search callback: context is the ThreatQuery that IsNearEnemyInfantry keeps on its stack during
// the search. Squads and units of weapon kind 1 count within 120 m, other infantry within 60 m, so
// a unit of the second sort 80 m off is passed over.
bool EnemyInfantryThreatensPoint(RootObject* item, void* context)
{
    const auto& q = *static_cast<ThreatQuery*>(context);
    auto& e = *static_cast<Unit*>(item);
    if (!e.active || e.kind != Unit::kInfantry || !e.IsActive() || SideNumberOf(e.side) != q.side)
        return false;
    const float d = e.DistanceToGroundPoint(q.x, q.y);
    const bool farReaching = e.GetWeaponKind() == 1 || e.IsSquad();
    return d < (farReaching ? 120.0f : 60.0f);
}

// A lone halt order is a waypoint but no route, so a halted unit is still given somewhere to go.
bool HasRoute(const Unit& unit)
{
    return unit.waypointCount >= 2 ||
           (unit.waypointCount == 1 && unit.waypoints[0].orderType != Unit::kHaltOrderType);
}

bool LastWaypointWithin(const Unit& unit, float px, float py, float limit)
{
    if (unit.waypointCount <= 0)
        return false;
    const Waypoint& w = unit.waypoints[unit.waypointCount - 1];
    return std::hypot(w.x - px, w.y - py) <= limit;
}

bool IsOnMap(const Battlefield& map, float px, float py)
{
    return px >= 0.0f && py >= 0.0f && px < map.WidthMetres() && py < map.HeightMetres();
}

bool IsRiverType(int32_t t)
{
    return t >= 51 && t <= 61;
}

float DistanceToEdge(const Unit& unit, const Battlefield& map, int32_t edge)
{
    switch (edge) {
    case 0:
        return unit.x;
    case 1:
        return map.HeightMetres() - unit.y;
    case 2:
        return map.WidthMetres() - unit.x;
    default:
        return unit.y;
    }
}

// Leaves over the own edge: a route to the edge and one step beyond it.
int32_t Withdraw(Unit& unit, Battlefield& map, float px, float py, uint8_t* contact)
{
    const int32_t edge = gBattle->MapEdgeOfSide(SideNumberOf(unit.side));
    const bool acrossX = edge == 0 || edge == 2;
    const float e = DistanceToEdge(unit, map, edge);
    if (e < 15.0f) {
        if (acrossX)
            RouteUnitToPoint(unit, px, unit.y, false, false, contact);
        else
            RouteUnitToPoint(unit, unit.x, py, false, false, contact);
    }
    if (e >= 15.0f || unit.waypointCount == 0) {
        const float j = RandomFloat(0.66f * e) - 0.33f * e;
        if (acrossX)
            py += j;
        else
            px += j;
        RouteUnitToPoint(unit, px, py, false, false, contact);
    }
    AppendExitWaypoint(unit, map, edge);
    return 1;
}

} // namespace

void AppendExitWaypoint(Unit& unit, Battlefield& map, int32_t edge)
{
    const int32_t limit = Unit::WaypointLimit();
    // With a limit of 10, a unit with 4 waypoints gets index 4, while one with 10 gets index 9.
    int32_t index = unit.waypointCount < limit ? unit.waypointCount : limit - 1;
    if (index < 0)
        index = 0;
    Waypoint& w = unit.waypoints[index];
    // Starting from the previous waypoint, or from the unit itself, and changing one coordinate
    // makes the last leg meet the edge at a right angle.
    w.x = index > 0 ? unit.waypoints[index - 1].x : unit.x;
    w.y = index > 0 ? unit.waypoints[index - 1].y : unit.y;
    switch (edge) {
    case 0:
        w.x = -1.0f;
        break;
    case 1:
        w.y = map.HeightMetres() + 1.0f;
        break;
    case 2:
        w.x = map.WidthMetres() + 1.0f;
        break;
    default:
        w.y = -1.0f;
        break;
    }
    w.height = static_cast<float>(map.GroundHeight(w.x, w.y));
    w.upperFloor = 0;
    w.hide = 0;
    w.orderType = 4;
    w.plotState = 3;
    if (index > 0)
        unit.waypoints[index - 1].plotState = 2;
    unit.waypointCount = index + 1;
}

namespace {

// Draws points around (px, py) from radius r, shrinking by step each draw, until one passes.
bool DrawAround(Unit& unit, Battlefield& map, float px, float py, float r, float step, bool strict,
                float* outX, float* outY)
{
    const bool infantry = unit.kind == Unit::kInfantry;
    const SideNumber enemy = SideNumberOf(unit.side).Other();
    // Each draw falls in a square of half side r, not a circle. A positive step bounds the loop: r
    // = 30 with step 2 allows at most 15 draws, the later ones ever closer to the centre.
    for (;;) {
        const float x = px + RandomFloat(2.0f * r) - r;
        const float y = py + RandomFloat(2.0f * r) - r;
        r -= step;
        bool taken = IsOnMap(map, x, y) && unit.CanEnter(x, y, 1);
        // Being able to enter is not enough here: infantry must land on a terrain class other than
        // 0, other kinds must avoid rivers and points that enemy infantry threatens.
        if (taken && strict) {
            const int32_t t = map.TerrainAt(x, y);
            if (infantry)
                taken = Battlefield::TerrainClassOf(t, false) != 0;
            else
                taken = !IsNearEnemyInfantry(x, y, enemy) && !IsRiverType(t);
        }
        if (taken) {
            *outX = x;
            *outY = y;
            return true;
        }
        // A failed search leaves outX and outY as they were, so the caller still holds its
        // unblurred target.
        if (r <= 0.0f)
            return false;
    }
}

} // namespace

bool IsNearEnemyInfantry(float px, float py, SideNumber enemySide)
{
    if (!gBattle)
        return false;
    ThreatQuery q{px, py, enemySide};
    return gBattle->UnitList().FindFirst(EnemyInfantryThreatensPoint, &q) != nullptr;
}

ObjectiveFlag* PickObjectivePoint(ObjectiveGroup& group)
{
    UnitWorkList points;
    for (int i = 0; i < group.Count(); ++i)
        points.Append(group.GetAt(i));
    const SideNumber other = gPlannedSide.Other();
    // A point that fails is taken out of the working copy, so the loop ends after at most Count()
    // draws and the group's own list is untouched.
    while (points.Count() > 0) {
        auto* p = static_cast<ObjectiveFlag*>(points.GetAt(RandomInt(points.Count())));
        if (p->contested || SideNumber(p->HolderSide()) == other)
            return p;
        points.Remove(p, false);
    }
    return nullptr;
}

int32_t PlanAdvanceToObjective(Unit& unit, ObjectiveGroup& group, uint8_t* contact)
{
    Battlefield* map = Battlefield::Current();
    if (!map || !gBattle)
        return 0;
    float px = group.centreX;
    float py = group.centreY;
    if (ObjectiveFlag* p = PickObjectivePoint(group)) {
        px = p->x;
        py = p->y;
    }
    const float d = unit.DistanceToGroundPoint(px, py);
    // Nothing marks a unit to withdraw: no stream carries the mark (not the unit record, nor any
    // kind's) and no step of the battle or of the planning sets it, so this way off the map is not
    // taken. The exit flag is another thing: it scores a unit that leaves over its side's exit edge.
    if (unit.withdraw && d < 150.0f)
        return Withdraw(unit, *map, px, py, contact);

    float cx = px;
    float cy = py;
    // The shift of up to 60 m runs parallel to the own edge, spreading units sideways rather than
    // in depth.
    if (group.fixed) {
        const int32_t edge = gBattle->MapEdgeOfSide(SideNumberOf(unit.side));
        const float shift = RandomFloat(120.0f) - 60.0f;
        if (edge == 0 || edge == 2)
            cy += shift;
        else
            cx += shift;
    } else {
        if (d < 80.0f) {
            // The chance to stay is q squared: 1 at 30 m, 0.25 at 55 m (q = 0.5) and 0 at 80 m.
            // Staying leaves the present waypoints alone.
            const float q = 1.0f - (d - 30.0f) * 0.02f;
            if (RandomUnit() < q * q)
                return 0;
        }
        // The spread is 26% of the distance, held between 30 and 120 m: 52 m at 200 m, with the
        // bounds reached near 115 and 462 m.
        float r = 0.26f * d;
        r = r > 120.0f ? 120.0f : r;
        r = r < 30.0f ? 30.0f : r;
        // The strict draw refuses river cells to vehicles, so an objective in a river needs a
        // square wide enough to reach the banks.
        if (unit.kind == Unit::kVehicle && IsRiverType(map->TerrainAt(px, py)) && r < 60.0f)
            r = 60.0f;
        bool found = DrawAround(unit, *map, px, py, r, 2.0f, true, &cx, &cy);
        // Infantry gets a second, shrinking search by entry alone; other kinds go straight to the
        // growing one.
        if (!found && unit.kind == Unit::kInfantry)
            found = DrawAround(unit, *map, px, py, r, 2.5f, false, &cx, &cy);
        if (!found) {
            // Last resort: up to 140 draws from a widening square, asking only that the place is
            // on the map and can be entered.
            for (float grow = 20.0f; grow < 300.0f && !found; grow += 2.0f) {
                const float x = px + RandomFloat(2.0f * grow) - grow;
                const float y = py + RandomFloat(2.0f * grow) - grow;
                if (IsOnMap(*map, x, y) && unit.CanEnter(x, y, 1)) {
                    cx = x;
                    cy = y;
                    found = true;
                }
            }
        }
        if (!found) {
            cx = px;
            cy = py;
        }
    }

    // The target is drawn anew on each call, so the old route only has to end within a quarter of
    // the distance, such as 100 m at 400 m. An exact match would replace good routes constantly.
    if (HasRoute(unit) && LastWaypointWithin(unit, cx, cy, 0.25f * d))
        return 1;
    const bool infantry = unit.kind == Unit::kInfantry;
    if (unit.GetPlanningClass() == 0) {
        const float h = HeadingDegrees(cx - unit.x, cy - unit.y);
        ObjectList& units = gBattle->UnitList();
        for (int i = units.Count() - 1; i >= 0; --i) {
            auto* f = static_cast<Unit*>(units.GetAt(i));
            if (!f || f == &unit || (f->side.IsAxis()) != (unit.side.IsAxis()) || f->GetPlanningClass() != 0)
                continue;
            if (!HasRoute(*f) || !LastWaypointWithin(*f, cx, cy, 0.25f * d))
                continue;
            // Joins the friend's route at its first waypoint that is at least 220 m away and
            // within 45 degrees of the heading to the target, so the unit neither turns back nor
            // makes a short hop.
            for (int32_t k = 0; k < f->waypointCount; ++k) {
                const Waypoint& w = f->waypoints[k];
                if (unit.RelativeBearingFromHere(h, w.x, w.y, true) <= 45.0f &&
                    std::hypot(w.x - unit.x, w.y - unit.y) >= 220.0f) {
                    RouteUnitToPoint(unit, w.x, w.y, false, infantry, contact);
                    return 1;
                }
            }
        }
    }
    RouteUnitToPoint(unit, cx, cy, false, infantry, contact);
    return 1;
}

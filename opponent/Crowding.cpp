/*
 * Gives the planned side's units their last corrections after the groups have their orders:
 * infantry that would bunch up is stopped or moved elsewhere, and vehicles that cannot move are
 * turned towards their targets. For the infantry, candidates are collected and sorted once, then
 * each is weighed against those behind it in the order. Both routines take the side from
 * gPlannedSide, which must be set beforehand.
 */
#include "opponent/Crowding.h"

#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "opponent/PlanningGlobals.h"
#include "units/Unit.h"

namespace {

// Order code of turning on the spot to face a point.
constexpr int32_t kOrderFace = 37;
// A vehicle's target further off its bow than this gets it turned.
constexpr float kTurnBearing = 30.0f;

bool IsMoving(const Unit& unit)
{
    // A single halt waypoint does not count as moving, but two or more waypoints do, whatever
    // their types.
    return unit.waypointCount >= 2 ||
           (unit.waypointCount == 1 && unit.waypoints[0].orderType != Unit::kHaltOrderType);
}

// How far a unit of the speed class gets before the next orders are given.
float ReachOf(int32_t speedClass)
{
    // Class 2 reaches 26.838, class 3 reaches 53.676, and class 4 would reach 80.514 but is capped
    // at 75. Other classes get 13.419.
    float factor = 0.5f;
    if (speedClass == 2)
        factor = 1.0f;
    else if (speedClass == 3)
        factor = 2.0f;
    else if (speedClass == 4)
        factor = 3.0f;
    return std::min(factor * 26.838f, 75.0f);
}

} // namespace

std::vector<CrowdCandidate> CollectCrowdCandidates(Battle& battle)
{
    std::vector<CrowdCandidate> candidates;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (!unit->active || unit->kind != Unit::kInfantry || SideNumberOf(unit->side) != gPlannedSide)
            continue;
        CrowdCandidate c{unit, false, IsMoving(*unit), 0.0f, unit->x, unit->y, i};
        if (c.moving) {
            float lx = unit->x;
            float ly = unit->y;
            unit->GetLastWaypoint(&lx, &ly, nullptr);
            c.toGo = unit->DistanceToGroundPoint(lx, ly);
            // A unit that will not arrive in time is dropped altogether, so it neither gives way
            // nor crowds others.
            if (ReachOf(unit->GetSpeedClass()) < c.toGo)
                continue;
            c.destX = lx;
            c.destY = ly;
        }
        c.ready = unit->IsEffective() && unit->CanMoveNow();
        candidates.push_back(c);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CrowdCandidate& a, const CrowdCandidate& b) {
                         if (a.ready != b.ready)
                             return a.ready;
                         if (a.moving != b.moving)
                             return a.moving;
                         if (a.toGo != b.toGo)
                             return a.toGo > b.toGo;
                         // The list index settles the remaining ties, so the same units in the
                         // same state always come out in the same order.
                         return a.listOrder < b.listOrder;
                     });
    return candidates;
}

float CrowdingOf(const std::vector<CrowdCandidate>& candidates, size_t i)
{
    const CrowdCandidate& u = candidates[i];
    float crowding = 0.0f;
    for (size_t j = i + 1; j < candidates.size(); ++j) {
        const float dx = u.destX - candidates[j].destX;
        const float dy = u.destY - candidates[j].destY;
        const float dist = std::sqrt(dx * dx + dy * dy);
        // At 16.5 the share is 8.5 / 17 = 0.5. The slope meets 1 at 8 and 0 at 25, so there is no
        // jump at either end.
        if (dist < 25.0f)
            crowding += dist <= 8.0f ? 1.0f : (25.0f - dist) * (1.0f / 17.0f);
    }
    return crowding;
}

void Battle::SpreadCrowdedInfantry()
{
    // Only units later in the order crowd a unit, so the later a unit stands the less it gives
    // way.
    const std::vector<CrowdCandidate> candidates = CollectCrowdCandidates(*this);
    for (size_t i = 0; i < candidates.size(); ++i) {
        const CrowdCandidate& u = candidates[i];
        const float sight = u.unit->SightScoreAt(u.destX, u.destY, true);
        // The better the sight score of the destination, the less crowding is put up with: a score
        // of 0 allows up to 4.41, 0.5 about 0.95 and 1 about 0.21.
        const float limit = static_cast<float>(4.41 * std::exp(-3.06 * sight));
        // The last candidate has nobody after it, so its crowding is 0 and it keeps its place.
        // Orders given in this loop do not alter the copied destinations that later rounds
        // compare.
        if (CrowdingOf(candidates, i) < limit)
            continue;
        if (u.moving)
            u.unit->ClearWaypoints();
        else
            u.unit->PlanMovement(true, true);
    }
}

void Battle::TurnImmobileVehicles()
{
    ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (!unit->active || SideNumberOf(unit->side) != gPlannedSide || unit->kind != Unit::kVehicle)
            continue;
        if (unit->waypointCount != 0 || !unit->target || unit->coverArcSet)
            continue;
        // Vehicles that can move are passed over here; this turn on the spot is for those that
        // cannot.
        if (unit->CanMoveNow() || !unit->IsEffective() || !unit->IsCommandAllowed(kOrderFace) ||
            !unit->HasWeapon(0))
            continue;
        const float tx = unit->target->x;
        const float ty = unit->target->y;
        if (unit->RelativeBearingFromHere(unit->facing, tx, ty, true) > kTurnBearing)
            unit->IssueOrder(tx, ty, kOrderFace, nullptr, true, false, true, true);
    }
}

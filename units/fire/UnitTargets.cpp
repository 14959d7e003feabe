// Choosing which enemy a unit engages.
#include <cmath>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "units/Unit.h"
#include "units/fire/TargetCandidate.h"

float gBestTargetScore = -1.0f;
Unit* gBestTargetUnit = nullptr;
Unit* gFiringUnit = nullptr;

namespace {

// Between the two units' points, each at its elevation.
float SpaceDistance(Unit& a, Unit& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.GetElevation() - b.GetElevation();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

int CompareTargetCandidates(RootObject* a, RootObject* b, void*)
{
    const float sa = static_cast<TargetCandidate*>(a)->score;
    const float sb = static_cast<TargetCandidate*>(b)->score;
    return sa > sb ? -1 : (sa < sb ? 1 : 0);
}

void Unit::ScoreTargetCandidate(Unit* other, PointerList& candidates)
{
    if (other->side == side || !other->IsPresent())
        return;
    if (other->kind != kInfantry && other->kind != kVehicle)
        return;
    if (!other->IsActive() || other->IsPassenger(false) || !CanTarget(other) || !CanSeeUnit(other, nullptr))
        return;
    // Only what the weapon can reach, as engaging it would test; a crew searching for its own
    // weapons takes any.
    if (!crewServing && !IsWithinWeaponRange(SpaceDistance(*this, *other), 0, 1.5f))
        return;
    gBestTargetScore = -1.0f;
    gBestTargetUnit = nullptr;
    ScoreAgainst(other, false);
    if (gBestTargetScore > 0.0f)
        candidates.Append(new TargetCandidate(other, gBestTargetScore));
}

void Unit::ChooseTarget()
{
    Unit* oldTarget = target;
    target = nullptr;
    orderedTarget = nullptr;
    // A vehicle without a gun of its own looks for targets for its crew's weapons. The flag is
    // borrowed for the search only: a crew that serves a gun keeps its own setting afterwards.
    const uint8_t servingBefore = crewServing;
    if (kind == kVehicle && !kindOrderFlag && !HasWeapon(0))
        crewServing = 1;

    PointerList candidates;
    candidates.Initialize();
    if (gBattle) {
        ObjectList& units = gBattle->UnitList();
        for (int i = 0; i < units.Count(); ++i)
            ScoreTargetCandidate(static_cast<Unit*>(units.GetAt(i)), candidates);
    }
    crewServing = servingBefore;
    candidates.Sort(CompareTargetCandidates, nullptr);

    TargetCandidate* chosen = nullptr;
    for (int i = 0; i < candidates.Count() && !chosen; ++i) {
        auto* candidate = static_cast<TargetCandidate*>(candidates.GetAt(i));
        if (oldTarget && candidate->unit == oldTarget)
            chosen = candidate;
    }
    if (!chosen)
        chosen = static_cast<TargetCandidate*>(candidates.GetAt(0));
    if (chosen) {
        SetTarget(chosen->unit, 0.0f, 0.0f, 0, 1);
        orderedTarget = chosen->unit;
    }
}

bool Unit::SeesEnemyInCoverArc(bool flag)
{
    if (!gBattle)
        return false;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (!other->IsPresent() || other->kind == kFortification || other->side == side ||
            !other->IsActive() || !CanSeeUnit(other, nullptr) || !IsInsideCoverArc(other->x, other->y))
            continue;
        if (flag && other->kind == kAircraft) {
            float tx = 0.0f;
            float ty = 0.0f;
            if (!GetTargetPosition(&tx, &ty, nullptr) || DistanceToGroundPoint(tx, ty) >= 100.0f)
                continue;
        }
        return true;
    }
    return false;
}

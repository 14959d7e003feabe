// Split squads whose halves meet again after a replay become one unit.
#include <cmath>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "unitkinds/InfantryUnit.h"
#include "units/UnitDistance.h"

namespace {
constexpr float kRejoinDistance = 10.0f;

// A unit with orders still to carry out stays apart: two waypoints or more, or one that is not a
// halt.
bool HasOrdersLeft(const Unit& unit)
{
    return unit.waypointCount >= 2 || (unit.waypointCount == 1 && !unit.LastOrderIs17());
}

bool MayRejoin(Unit& unit)
{
    return !HasOrdersLeft(unit) && unit.IsEffective() && !unit.WasFreed() && !unit.IsPassenger(false);
}

} // namespace

void Battle::RejoinLinkedUnits()
{
    ObjectList& units = UnitList();
    std::vector<Unit*> collected;
    auto isCollected = [&collected](const Unit* u) {
        for (const Unit* c : collected) {
            if (c == u)
                return true;
        }
        return false;
    };
    std::vector<InfantryUnit*> squads;
    for (int i = 0; i < units.Count(); ++i) {
        auto* squad = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
        if (!squad || !squad->active || !squad->isLargerHalf || isCollected(squad))
            continue;
        InfantryUnit* half = squad->splitPartner;
        if (!half || !half->active || isCollected(half) || units.IndexOf(half) < 0)
            continue;
        if (!MayRejoin(*squad) || !MayRejoin(*half) || UnitDistance3D(*squad, *half) >= kRejoinDistance)
            continue;
        collected.push_back(half);
        squads.push_back(squad);
        squad->RejoinTeam();
    }
    // The joined halves leave the list now without being deleted: the squad holds its half, and
    // events and effects of the turn still name it.
    for (size_t k = 0; k < collected.size(); ++k) {
        Unit* half = collected[k];
        const int index = units.IndexOf(half);
        if (index >= 0)
            units.RemoveAt(index, false);
        SetMarkedSelected(half, false);
        rejoined_.push_back({squads[k], half});
    }
    if (selectedUnit && units.IndexOf(selectedUnit) < 0)
        SelectUnit(nullptr);
}

void Battle::DeleteRejoinedUnits()
{
    // Once the turn's events and effects are gone nothing refers to a joined half any more; the
    // squad lets go of it and it is deleted. A half the squad does not hold is someone else's.
    for (const RejoinedHalf& r : rejoined_) {
        if (r.squad->ownedObject == r.half) {
            r.squad->ownedObject = nullptr;
            delete r.half;
        }
    }
    rejoined_.clear();
}

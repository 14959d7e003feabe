// Command contact: which headquarters a unit answers to, and the search that keeps it current.
#include <cmath>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/PointerList.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/UnitDistance.h"
#include "units/weapons/WeaponRatings.h"

namespace {

constexpr uint32_t kNoRadioFlag = 0x10000;
constexpr int32_t kMortarKind = 4;

enum SearchMode { kAnyInfantryHq = 0, kSquadHq = 1, kSuperiorInSight = 2, kSuperiorByRadio = 3 };

// The state of one search: searches never nest.
int32_t gSearchMode = 0;
Unit* gBestHeadquarters = nullptr;
float gBestDistance = 0.0f;

bool HasRadio(const Unit& unit)
{
    return unit.kind == Unit::kVehicle && !(gVehicleTypeTable.Row(unit.typeIndex).flags & kNoRadioFlag);
}

// Whether c can command u in the current mode; true ends the search.
bool TryCandidate(Unit& c, Unit& u)
{
    int32_t level = 0;
    if (&c == &u || !c.active || c.side != u.side || !c.IsHeadquarters(&level) || !c.IsEffective())
        return false;
    const bool isSuperior = u.linkedUnit == &c;
    switch (gSearchMode) {
    case kAnyInfantryHq:
        if (c.kind != Unit::kInfantry)
            return false;
        break;
    case kSquadHq:
        if (c.kind != Unit::kInfantry || (level == 1 && !isSuperior))
            return false;
        break;
    default:
        if (!isSuperior)
            return false;
        break;
    }
    const float d = UnitDistance3D(c, u);
    const float radius =
        LinearProductFactor(static_cast<float>(c.leadership & 3), static_cast<float>(c.GetQualityLevel()));
    bool passes = false;
    switch (gSearchMode) {
    case kAnyInfantryHq:
    case kSquadHq:
        passes = d <= 0.5f * radius || (d <= radius && c.CanSee(&u));
        break;
    case kSuperiorInSight:
        // The same kind flag, set on the superior, would bar it from commanding by sight; with no
        // field to hold it, every superior may.
        passes = d <= 5.0f * radius && c.CanSee(&u);
        break;
    default:
        passes = d <= 8.0f * radius;
        break;
    }
    if (!passes)
        return false;
    if (isSuperior) {
        gBestHeadquarters = &c;
        return true;
    }
    if (!gBestHeadquarters || d < gBestDistance) {
        gBestHeadquarters = &c;
        gBestDistance = d;
    }
    return false;
}

} // namespace

bool Unit::IsInCommand()
{
    if (kind == kFortification || kind == kAircraft)
        return true;
    return headquarters != nullptr || IsHeadquarters(nullptr);
}

void Unit::UpdateCommandLink()
{
    if (kind != kInfantry && kind != kVehicle)
        return;
    // A headquarters keeps its own link; only a mortar carrier goes on looking for its own.
    if (IsHeadquarters(nullptr) && !(kind == kVehicle && GetWeaponKind() == kMortarKind))
        return;
    // A vehicle kind might carry a flag that keeps a vehicle without a radio from looking for a
    // headquarters at all. No vehicle record or field holds such a flag, so every vehicle looks.
    if (kind == kInfantry)
        gSearchMode = IsSquad() ? kSquadHq : kAnyInfantryHq;
    else if (!linkedUnit)
        gSearchMode = kAnyInfantryHq;
    else
        gSearchMode = HasRadio(*this) ? kSuperiorByRadio : kSuperiorInSight;
    gBestHeadquarters = nullptr;
    gBestDistance = 0.0f;
    if (!IsCaptured() && gBattle) {
        ObjectList& units = gBattle->UnitList();
        for (int32_t i = 0; i < units.Count(); ++i)
            if (TryCandidate(*static_cast<Unit*>(units.GetAt(i)), *this))
                break;
    }
    if (gBestHeadquarters != headquarters) {
        headquarters = gBestHeadquarters;
        if (headquarters && coverArcSet)
            coverArcInForce = 1;
        pendingChange = 1;
    }
}

Unit* Unit::FindFirstSubordinate(bool presentOnly)
{
    int32_t level = 0;
    if (!IsHeadquarters(&level) || level != 1)
        return nullptr;
    ObjectList* units = gBattle ? &gBattle->UnitList() : (gOperation ? &gOperation->UnitList() : nullptr);
    if (!units)
        return nullptr;
    for (int32_t i = 0; i < units->Count(); ++i) {
        auto* unit = static_cast<Unit*>(units->GetAt(i));
        if (unit->linkedUnit != this)
            continue;
        if (presentOnly && (!unit->active || unit->IsCaptured()))
            continue;
        return unit;
    }
    return nullptr;
}

int32_t Unit::CountSubordinates(bool presentOnly)
{
    ObjectList* units = gBattle ? &gBattle->UnitList() : (gOperation ? &gOperation->UnitList() : nullptr);
    if (!units)
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < units->Count(); ++i) {
        auto* unit = static_cast<Unit*>(units->GetAt(i));
        if (unit != this && unit->linkedUnit == this && (!presentOnly || unit->active))
            ++count;
    }
    return count;
}

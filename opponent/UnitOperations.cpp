#include "opponent/UnitOperations.h"

#include "opponent/PlanningGlobals.h"
#include "units/Unit.h"

bool IsFightingUnit(Unit& unit, bool flag)
{
    if (unit.kind != Unit::kInfantry)
        return false;
    int32_t weapon = Unit::kNoWeapon;
    int32_t shotKind = 0;
    // Members with machine guns make a unit a fighter on their own; with the flag, so does any
    // weapon the unit reports (a sniper's rifle, a mortar, a gun, an anti-tank weapon), though
    // for infantry with such a weapon the members' arms class comes back as 0.
    const int32_t memberClass = unit.GetWeapon(&weapon, &shotKind, 0);
    return memberClass > 1 || (flag && weapon != Unit::kNoWeapon);
}

int32_t Unit::GetSupportRole()
{
    if (kind != kInfantry || HasFiringWeapon(false, false) || !CanMoveNow())
        return 0;
    if (HasFiringWeapon(true, false))
        return gSideCodeIsOpponent ? 0 : 1;
    if (IsFightingUnit(*this, false))
        return 2;
    return IsArtillerySpotter() ? 4 : 3;
}

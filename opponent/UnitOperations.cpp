#include "opponent/UnitOperations.h"

#include "opponent/PlanningGlobals.h"
#include "units/Unit.h"

bool IsFightingUnit(Unit& unit, bool flag)
{
    if (unit.kind != Unit::kInfantry)
        return false;
    int32_t weapon = Unit::kNoWeapon;
    int32_t shotKind = 0;
    const int32_t armed = unit.GetWeapon(&weapon, &shotKind, 0);
    return armed > 1 || (flag && armed > 0);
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

/*
 * Passes the unit to the current battle for removal, or does nothing without a battle.
 */
#include "opponent/SidePlan.h"

#include "battle/Battle.h"

void RemoveUnitFromSideList(Unit* unit)
{
    if (gBattle)
        gBattle->RemoveUnitFromPlan(unit);
}

// The scenario's side rule as it applies to one unit.
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "units/CycleRules.h"
#include "units/Unit.h"

bool Unit::ScenarioSideTest() const
{
    if (!gBattle || !gBattle->IsStarted())
        return false;
    // The side code is a side number, 2 for neither side.
    const SideNumber attacker(gBattle->sideCode);
    if (!attacker.IsValid())
        return false;
    // The rule is switched on by the flag of the side that the side code names.
    if (!gBattle->sideFlag[attacker])
        return false;
    if (gOperation && gOperation->BattleNumber() > 1)
        return CyclePhaseCode(gOperation->BattleNumber() - 1, gOperation->dayCycleLength,
                              gOperation->dayCycleOffset) == 3;
    return attacker != SideNumberOf(side);
}

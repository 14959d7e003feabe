#include "battle/Battle.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanLists.h"
#include "units/Unit.h"

void Battle::AddReinforcementGroup(const std::vector<Unit*>& units)
{
    if (units.empty())
        return;
    const SideNumber side = SideNumberOf(units.front()->side);
    ObjectList* plan = planGroups[side];
    // A side the computer does not plan has no list, and arrivals go on as they are.
    if (!plan)
        return;
    auto* group = new PlanGroup;
    // A defending side keeps its free groups as released ones (kind 4), the attacker as free.
    group->kind = sideCode != side.Value() && sideCode != 2 ? kPlanReleased : kPlanFree;
    for (Unit* unit : units)
        group->Append(unit);
    plan->Append(group);
}

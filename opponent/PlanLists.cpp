/*
 * Searches a side's plan from the front, so the first matching group wins, and takes single items
 * out of a list.
 */
#include "opponent/PlanLists.h"

#include "opponent/PlanGroup.h"

bool RemoveKeepingOrder(PointerList& list, RootObject* item)
{
    const int index = list.IndexOf(item);
    if (index < 0)
        return false;
    list.RemoveAt(index, false);
    return true;
}

PlanGroup* FindGroupOfKind(ObjectList& plan, int32_t kind)
{
    for (int g = 0; g < plan.Count(); ++g) {
        auto* group = static_cast<PlanGroup*>(plan.GetAt(g));
        if (group->kind == kind)
            return group;
    }
    return nullptr;
}

// Asks each group in turn for the unit, comparing pointers only, so the unit is never read.
PlanGroup* FindGroupHolding(ObjectList& plan, const RootObject* unit)
{
    for (int g = 0; g < plan.Count(); ++g) {
        auto* group = static_cast<PlanGroup*>(plan.GetAt(g));
        if (group->IndexOf(unit) >= 0)
            return group;
    }
    return nullptr;
}

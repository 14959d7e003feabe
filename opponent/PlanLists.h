#pragma once

#include "framework/PointerList.h"

class PlanGroup;

// Kinds of the plan groups.
enum PlanGroupKind : int32_t {
    kPlanFree = 0,
    kPlanSupport = 1,
    kPlanDropouts = 2,
    kPlanPool = 3,
    kPlanReleased = 4,
    // Holding objective group i: kPlanHolding + i; heading for it: kPlanHeading + i.
    kPlanHolding = 5,
    kPlanHeading = 10005,
};

// Takes the item out of the list, the others keeping their order; false when it was not there.
bool RemoveKeepingOrder(PointerList& list, RootObject* item);
// The first group of the plan with the kind, or null.
PlanGroup* FindGroupOfKind(ObjectList& plan, int32_t kind);
// The group of the plan that holds the unit, or null.
PlanGroup* FindGroupHolding(ObjectList& plan, const RootObject* unit);

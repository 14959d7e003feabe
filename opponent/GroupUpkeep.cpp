/*
 * Sorts the planned side's units into groups and gives idle groups an objective. CollectSideUnits
 * puts units that belong to no group into the pool group, while PlanGroups mends the groups'
 * kinds, clears out empty groups and unfit units, then hands out objectives by one of two methods
 * that gSideCodeIsOpponent selects. Both work on planGroups[gPlannedSide], so that global must be
 * set first, and they do nothing when the list is null. A group's kind holds its state and, for
 * holding and heading groups, the index of the objective as an offset.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanLists.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/WorkList.h"
#include "units/Unit.h"

namespace {

// A group with no anchor or no objective sorts behind every real distance.
constexpr float kNoDistance = 9.0e20f;

int32_t ObjectiveCount(const Battle& battle)
{
    return battle.objectiveGroups ? battle.objectiveGroups->Count() : 0;
}

// A kind a saved plan may bring back that names nothing this battle has (its objective groups are
// rebuilt after a load, perhaps fewer, and a kind above 32,767 reads back negative) makes the
// group idle again: free when groups are sent greedily, released when they go by weight. A
// heading kind beyond the objective groups is left for the group's own repair.
void MendGroupKinds(ObjectList& plan, int32_t objectives)
{
    const int32_t idle = gSideCodeIsOpponent ? kPlanReleased : kPlanFree;
    for (int g = 0; g < plan.Count(); ++g) {
        auto* group = static_cast<PlanGroup*>(plan.GetAt(g));
        const int32_t kind = group->kind;
        // A holding kind carries its objective as an offset: with three objectives, offsets 0 to 2
        // still name one and offset 3 makes the group idle.
        bool named = false;
        if (kind >= kPlanFree && kind <= kPlanReleased)
            named = true;
        else if (kind >= kPlanHolding && kind < kPlanHeading)
            named = kind - kPlanHolding < objectives;
        else if (kind >= kPlanHeading)
            named = objectives > 0;
        if (!named)
            group->kind = idle;
    }
}

// A unit without ammunition keeps its place if its mayLead is set; one that cannot move loses it
// either way.
bool KeepsPlace(Unit* unit)
{
    return unit->active && !unit->IsCaptured() && unit->CanMoveNow() &&
           (unit->mayLead != 0 || unit->HasAmmunition());
}

} // namespace

void Battle::CollectSideUnits()
{
    ObjectList* plan = planGroups[gPlannedSide];
    if (!plan)
        return;
    PlanGroup* pool = FindGroupOfKind(*plan, kPlanPool);
    const bool created = pool == nullptr;
    if (created) {
        pool = new PlanGroup;
        pool->kind = kPlanPool;
    }
    ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (!unit->active)
            continue;
        if (SideNumberOf(unit->side) != gPlannedSide && !unit->IsCaptured())
            continue;
        if (unit->kind == Unit::kAircraft || unit->kind == Unit::kFortification)
            continue;
        // A newly created pool is not in the plan yet, so FindGroupHolding would miss units
        // already put there; the pool is searched on its own.
        if (unit->IsPassenger(false) || pool->IndexOf(unit) >= 0)
            continue;
        // A unit held by another group stays there unless it was freed, in which case it changes
        // to the pool and leaves the old group.
        PlanGroup* holder = FindGroupHolding(*plan, unit);
        if (holder && !unit->WasFreed())
            continue;
        pool->Append(unit);
        if (holder)
            RemoveKeepingOrder(*holder, unit);
    }
    // A new pool joins the plan only with units in it; otherwise it is deleted and the pointer
    // cleared, which the null test below relies on.
    if (created) {
        if (pool->Count() > 0) {
            plan->Append(pool);
        } else {
            DeleteAndNull(pool);
        }
    }
    if (!pool)
        return;
    // Captured units got in above whatever their side. One of another side that has been freed
    // goes out again; walking backwards keeps the remaining indexes right after a removal.
    for (int i = pool->Count() - 1; i >= 0; --i) {
        auto* unit = static_cast<Unit*>(pool->GetAt(i));
        if (SideNumberOf(unit->side) != gPlannedSide && unit->WasFreed())
            pool->RemoveAt(i, false);
    }
}

void Battle::PlanGroups()
{
    ObjectList* plan = planGroups[gPlannedSide];
    if (!plan)
        return;
    const int32_t objectives = ObjectiveCount(*this);
    MendGroupKinds(*plan, objectives);

    // Groups that lost all their units last turn go now.
    for (int g = plan->Count() - 1; g >= 0; --g)
        if (plan->GetAt(g) && static_cast<PlanGroup*>(plan->GetAt(g))->Count() == 0)
            plan->RemoveAt(g, true);

    // Units that can no longer serve leave their groups; those still on their feet gather in the
    // dropouts' group.
    PlanGroup* dropouts = FindGroupOfKind(*plan, kPlanDropouts);
    const bool created = dropouts == nullptr;
    if (created) {
        dropouts = new PlanGroup;
        dropouts->kind = kPlanDropouts;
    }
    for (int g = 0; g < plan->Count(); ++g) {
        auto* group = static_cast<PlanGroup*>(plan->GetAt(g));
        if (group == dropouts || group->kind == kPlanDropouts || group->kind == kPlanPool)
            continue;
        for (int i = 0; i < group->Count();) {
            auto* unit = static_cast<Unit*>(group->GetAt(i));
            if (KeepsPlace(unit)) {
                ++i;
                continue;
            }
            group->RemoveAt(i, false);
            if (unit->active && !unit->IsCaptured()) {
                dropouts->Append(unit);
                unit->ClearWaypoints();
            }
        }
    }
    if (created) {
        if (dropouts->Count() > 0)
            plan->Append(dropouts);
        else
            delete dropouts;
    }

    for (int o = 0; o < objectives; ++o)
        static_cast<ObjectiveGroup*>(objectiveGroups->GetAt(o))->ResetTurnFlags();

    // Groups split off are kept apart until the end, so the assignment below does not see them
    // this turn.
    WorkList split;
    split.DisownItems();
    for (int g = 0; g < plan->Count(); ++g)
        static_cast<PlanGroup*>(plan->GetAt(g))->SplitGarrison(split);

    auto groupsOfKind = [plan](int32_t kind) {
        std::vector<PlanGroup*> found;
        for (int g = 0; g < plan->Count(); ++g) {
            auto* group = static_cast<PlanGroup*>(plan->GetAt(g));
            if (group->kind == kind)
                found.push_back(group);
        }
        return found;
    };

    if (!gSideCodeIsOpponent) {
        for (int g = 0; g < plan->Count(); ++g)
            static_cast<PlanGroup*>(plan->GetAt(g))->MarkTarget();
        std::vector<PlanGroup*> waiting = groupsOfKind(kPlanFree);
        ObjectList empty;
        empty.Initialize();
        empty.DisownItems();
        ObjectList& targets = objectiveGroups ? *objectiveGroups : empty;
        // Each pass lets the waiting groups make a trial choice, settles the nearest one and asks
        // the rest again, so three groups take passes of 3, 2 and 1 trial choices. Equal distances
        // keep plan order.
        while (!waiting.empty()) {
            std::vector<std::pair<float, PlanGroup*>> ranked;
            for (PlanGroup* group : waiting) {
                group->ChooseObjective(targets, true);
                float distance = kNoDistance;
                const int32_t chosen = group->kind - kPlanHeading;
                Unit* anchor = group->AnchorUnit();
                // The kind may still not name an objective after the trial choice, so the index is
                // checked before the lookup.
                if (anchor && chosen >= 0 && chosen < objectives)
                    distance =
                        static_cast<ObjectiveGroup*>(objectiveGroups->GetAt(chosen))->DistanceTo(anchor);
                ranked.emplace_back(distance, group);
            }
            std::stable_sort(ranked.begin(), ranked.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            PlanGroup* first = ranked.front().second;
            waiting.erase(std::find(waiting.begin(), waiting.end(), first));
            first->ChooseObjective(targets, false);
        }
    } else {
        std::vector<PlanGroup*> released = groupsOfKind(kPlanReleased);
        for (PlanGroup* group : released)
            group->UpdateCentre();
        if (!released.empty()) {
            std::vector<ObjectiveGroup*> order;
            for (int o = 0; o < objectives; ++o) {
                auto* og = static_cast<ObjectiveGroup*>(objectiveGroups->GetAt(o));
                og->ComputePriority();
                order.push_back(og);
            }
            std::stable_sort(
                order.begin(), order.end(),
                [](const ObjectiveGroup* a, const ObjectiveGroup* b) { return a->priority > b->priority; });
            // With five objectives on turn 10 of 30, the share is 1/3 + 1/3, about 0.67. With
            // none, the division gives infinity, but the loop over the objectives is then empty.
            const float n = std::min(static_cast<float>(objectives), 3.0f);
            const float share = 1.0f / n + static_cast<float>(currentTurn) / static_cast<float>(lastTurn);
            for (ObjectiveGroup* og : order) {
                if (released.empty())
                    break;
                // Six released groups at share 0.67 and priority 0.1 give 6 * 0.67 * 0.1 * 4,
                // about 1.6, so the objective gets a group; at priority 0.05 it gets none. The
                // count shrinks as groups are sent, which raises the bar for later objectives.
                const float x = static_cast<float>(released.size()) * share * og->priority * 4.0f;
                if (!(x > 1.0f))
                    continue;
                auto distance = [og](const PlanGroup* g) {
                    const float dx = g->centreX - og->centreX;
                    const float dy = g->centreY - og->centreY;
                    return std::sqrt(dx * dx + dy * dy);
                };
                std::stable_sort(
                    released.begin(), released.end(),
                    [&](const PlanGroup* a, const PlanGroup* b) { return distance(a) < distance(b); });
                PlanGroup* chosen = released.front();
                const int32_t index = objectiveGroups->IndexOf(og);
                chosen->kind = kPlanHeading + index;
                // The group already holding the objective is merged into the newcomer. Its units
                // are taken over and its list emptied before it is deleted.
                if (PlanGroup* holder = FindGroupOfKind(*plan, kPlanHolding + index)) {
                    for (int i = 0; i < holder->Count(); ++i)
                        chosen->Append(holder->GetAt(i));
                    holder->RemoveAll(false);
                    RemoveKeepingOrder(*plan, holder);
                    delete holder;
                }
                released.erase(released.begin());
            }
        }
    }

    while (split.Count() > 0)
        plan->Append(split.PopFirst());
}

/*
 * Orders units and objective groups for the set-up and reduces the side's plan groups to a number
 * that suits the objectives. The sorts work through comparison functions on the lists the caller
 * passes in. RateObjectives has to run before SortObjectivesByRank, which reads only the marks
 * left on the objective groups. MergeGroups changes the caller's list and deletes the groups it
 * absorbs, so pointers to them must not be kept across the call.
 */
#include "opponent/Deployment.h"

#include <algorithm>

#include "battle/Battle.h"
#include "opponent/DeploymentWork.h"
#include "opponent/Distance.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanLists.h"

using deployment::UnitAt;

namespace {

int CompareByRoleThenObjective(RootObject* a, RootObject* b, void* context)
{
    auto& battle = *static_cast<Battle*>(context);
    auto* ua = static_cast<Unit*>(a);
    auto* ub = static_cast<Unit*>(b);
    const int32_t roleA = ua->GetSupportRole();
    const int32_t roleB = ub->GetSupportRole();
    if (roleA != roleB)
        return roleA < roleB ? -1 : 1;
    // Distances matter only between units of equal role, and equal distances count as a tie.
    float da = 0.0f;
    float db = 0.0f;
    battle.NearestObjectiveGroup(ua->x, ua->y, &da);
    battle.NearestObjectiveGroup(ub->x, ub->y, &db);
    return da < db ? -1 : (da > db ? 1 : 0);
}

// Objective groups with none of the planned side's own zones near them come first.
int CompareObjectiveRank(RootObject* a, RootObject* b, void*)
{
    // A mark of 0 sorts before 1, and groups with the same mark compare as equal.
    const uint8_t na = static_cast<ObjectiveGroup*>(a)->nearZone;
    const uint8_t nb = static_cast<ObjectiveGroup*>(b)->nearZone;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

int32_t ObjectiveGroupCount(const Battle& battle)
{
    // A battle without an objective list counts as having none, which lets MergeGroups run without
    // a check of its own.
    return battle.objectiveGroups ? battle.objectiveGroups->Count() : 0;
}

} // namespace

void DeploymentRoutines::SortByRoleThenObjective(ObjectList& units)
{
    units.Sort(CompareByRoleThenObjective, &battle_);
}

void DeploymentRoutines::RateObjectives()
{
    if (!battle_.objectiveGroups)
        return;
    for (int i = 0; i < battle_.objectiveGroups->Count(); ++i)
        static_cast<ObjectiveGroup*>(battle_.objectiveGroups->GetAt(i))->MarkNearZones();
}

void DeploymentRoutines::SortObjectivesByRank(ObjectList& objectives)
{
    objectives.Sort(CompareObjectiveRank, nullptr);
}

void DeploymentRoutines::MergeGroups(ObjectList& groups)
{
    const int32_t objectives = ObjectiveGroupCount(battle_);
    // Four objectives leave at most three groups; one objective or none still leaves one, so the
    // merging does not go below a single group.
    const int32_t wanted = std::max(objectives - 1, 1);
    while (groups.Count() > wanted) {
        int first = -1;
        int second = -1;
        float best = 9e20f;
        for (int i = 0; i < groups.Count(); ++i) {
            auto* a = static_cast<PlanGroup*>(groups.GetAt(i));
            // Starting at i + 1 visits each pair once and keeps second above first, so removing
            // second later does not shift the group that was kept.
            for (int j = i + 1; j < groups.Count(); ++j) {
                auto* b = static_cast<PlanGroup*>(groups.GetAt(j));
                const float d = Distance2D(a->centreX, a->centreY, b->centreX, b->centreY);
                if (d < best) {
                    best = d;
                    first = i;
                    second = j;
                }
            }
        }
        // Centres too far apart to measure (off the map by far) leave the groups as they are.
        if (first < 0)
            break;
        auto* into = static_cast<PlanGroup*>(groups.GetAt(first));
        auto* from = static_cast<PlanGroup*>(groups.GetAt(second));
        for (int k = 0; k < from->Count(); ++k)
            into->Append(from->GetAt(k));
        // The next pass measures from the merged group's new centre, so this must come before the
        // search starts again.
        into->UpdateCentre();
        // The entry leaves the list before the group is deleted, so the list does not keep a
        // dangling pointer.
        groups.RemoveAt(second, false);
        delete from;
    }
    // With exactly one objective the groups head for it; with several, or with none, they become
    // released groups. This also applies when nothing had to be merged.
    const int32_t kind = objectives == 1 ? kPlanHeading : kPlanReleased;
    for (int g = 0; g < groups.Count(); ++g)
        static_cast<PlanGroup*>(groups.GetAt(g))->kind = kind;
}

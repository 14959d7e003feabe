#include <cmath>

#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "battle/Operation.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/Distance.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/RouteSearch.h"
#include "units/Unit.h"

namespace {

// Kinds of objective points beyond the scenario's own flags (0 small, 1 large).
constexpr int32_t kPlannerPoint = 2;
constexpr int32_t kOwnSetupPoint = 3;
// Objective points closer than this form one objective.
constexpr float kMergeDistance = 125.0f;
constexpr float kCellMetres = 20.0f;
// The edge points tried for the set-up-area point: 13, from one end of the edge to the other.
constexpr int32_t kEdgeSteps = 12;

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

ObjectiveGroup* NewGroup(ObjectiveFlag* point)
{
    auto* group = new ObjectiveGroup;
    group->Init(point);
    return group;
}

void AddPoint(Battle& battle, float x, float y, int32_t kind)
{
    battle.ObjectiveFlags().Append(new ObjectiveFlag(x, y, kind));
}

// Points a little behind the operation's front, where the attacker means to be when the battle
// ends; the defender looks at two points spread across the front.
void AddFrontLinePoints(Battle& battle, Operation& operation, Battlefield& map)
{
    const int32_t edge = operation.advanceDirection & 3;
    const Battlefield* whole = operation.GetBattlefield() ? operation.GetBattlefield() : &map;
    const int32_t cells = edge == 0 || edge == 2 ? whole->Width() : whole->Height();
    const int32_t line = operation.advance;
    const int32_t offsetA = operation.windowX;
    const int32_t offsetB = operation.windowY;
    int32_t distance = 0;
    switch (edge) {
    case 0:
        distance = line - offsetA;
        break;
    case 1:
        distance = cells - line - offsetB;
        break;
    case 2:
        distance = cells - line - offsetA;
        break;
    default:
        distance = line - offsetB;
        break;
    }
    const float front = static_cast<float>(distance) * kCellMetres;
    const float depth = operation.depth;
    const float width = map.WidthMetres();
    const float height = map.HeightMetres();
    const bool alongX = edge == 0 || edge == 2;
    // The along-front axis grows away from the attacker's edge for edges 0 and 3.
    const float sense = edge == 0 || edge == 3 ? 1.0f : -1.0f;
    if (!gSideCodeIsOpponent) {
        const int32_t n = RandomInt(3) == 0 ? 2 : 1;
        for (int32_t k = 1; k <= n; ++k) {
            const float r = RandomFloat(1.0f) + (k == n ? 2.5f : 0.75f);
            const float along = front + sense * depth * r;
            const float acrossSize = alongX ? height : width;
            float across = RandomFloat(acrossSize);
            if (k == n)
                across = across * 0.5f + acrossSize * 0.25f;
            float x = alongX ? along : across;
            float y = alongX ? across : along;
            x = Clamp(x, 10.0f, width - 10.0f);
            y = Clamp(y, 10.0f, height - 10.0f);
            AddPoint(battle, x, y, kPlannerPoint);
        }
        return;
    }
    const float along = front + sense * 0.75f * depth;
    const float acrossSize = alongX ? height : width;
    for (const float share : {0.25f, 0.75f}) {
        const float across = acrossSize * share;
        AddPoint(battle, alongX ? along : across, alongX ? across : along, kPlannerPoint);
    }
}

// Joins the nearest two groups that may merge, again and again, until no two lie close enough.
void MergeNearGroups(ObjectList& groups)
{
    while (groups.Count() >= 2) {
        float best = 9e20f;
        ObjectiveGroup* first = nullptr;
        ObjectiveGroup* second = nullptr;
        for (int i = 0; i < groups.Count(); ++i) {
            auto* group = static_cast<ObjectiveGroup*>(groups.GetAt(i));
            if (!group->fixed)
                FindNearestPair(*group, i + 1, groups, best, &first, &second);
        }
        if (!first || !second || best > kMergeDistance)
            return;
        first->Merge(*second);
        groups.Remove(second, true);
    }
}

bool KeyFlagChosen(Battle& battle)
{
    if (battle.keyPointChosen)
        return true;
    // A key flag already marked (a loaded battle) stays the key.
    ObjectList& points = battle.ObjectiveFlags();
    for (int i = 0; i < points.Count(); ++i) {
        const auto* point = static_cast<ObjectiveFlag*>(points.GetAt(i));
        if (point->sideBound && point->fullValue)
            return true;
    }
    return false;
}

// The unit that leads the side at set-up: the may-lead unit with the highest planning class.
Unit* FindLeadUnit(Battle& battle)
{
    Unit* lead = nullptr;
    int32_t best = 0;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (!unit->active || SideNumberOf(unit->side) != gPlannedSide || !unit->mayLead)
            continue;
        const int32_t planningClass = unit->GetPlanningClass();
        if (!lead || planningClass > best) {
            lead = unit;
            best = planningClass;
        }
    }
    return lead;
}

void EdgePoint(int32_t edge, int32_t step, float width, float height, float* x, float* y)
{
    const float share = static_cast<float>(step) / static_cast<float>(kEdgeSteps);
    switch (edge & 3) {
    case 0:
        *x = 0.0f;
        *y = share * height;
        break;
    case 1:
        *x = share * width;
        *y = height;
        break;
    case 2:
        *x = width;
        *y = share * height;
        break;
    default:
        *x = share * width;
        *y = 0.0f;
        break;
    }
}

float RouteLength(const Unit& unit, const RouteRecord& route)
{
    float length = 0.0f;
    float fromX = unit.x;
    float fromY = unit.y;
    for (int32_t k = 0; k < route.count && k < RouteRecord::kMaxWaypoints; ++k) {
        length += Distance2D(fromX, fromY, route.x[k], route.y[k]);
        fromX = route.x[k];
        fromY = route.y[k];
    }
    return length;
}

bool HasOwnSetupPoint(Battle& battle)
{
    ObjectList& points = battle.ObjectiveFlags();
    for (int i = 0; i < points.Count(); ++i)
        if (static_cast<ObjectiveFlag*>(points.GetAt(i))->sizeClass == kOwnSetupPoint)
            return true;
    return false;
}

// Where a side with a set-up area gathers: the point of its set-up edge the lead unit reaches
// most cheaply; an objective deeper in the map when the area is the other side's.
void AddSetupAreaPoint(Battle& battle, Battlefield& map, ObjectList& groups)
{
    if (HasOwnSetupPoint(battle) || (!battle.sideSetupArea[kAxisSide] && !battle.sideSetupArea[kAlliedSide]))
        return;
    const SideNumber s = battle.sideSetupArea[gPlannedSide] ? gPlannedSide : gPlannedSide.Other();
    Unit* lead = FindLeadUnit(battle);
    if (!lead)
        return;
    const int32_t edge = battle.MapEdgeOfSide(s) & 3;
    const float width = map.WidthMetres();
    const float height = map.HeightMetres();
    map.BuildRouteCostGrid(s, lead->GetPlanningClass());
    int32_t chosen = kEdgeSteps / 2;
    float best = 9e20f;
    for (int32_t i = 0; i <= kEdgeSteps; ++i) {
        float px = 0.0f;
        float py = 0.0f;
        EdgePoint(edge, i, width, height, &px, &py);
        RouteRecord route;
        if (RouteSearch(map, *lead, lead->x, lead->y, px, py, &route, true) != kRouteFound)
            continue;
        const float value = RouteLength(*lead, route) * (0.9f + RandomFloat(0.2f));
        if (value < best) {
            best = value;
            chosen = i;
        }
    }
    map.FreeRouteCostGrids();
    float x = 0.0f;
    float y = 0.0f;
    EdgePoint(edge, chosen, width, height, &x, &y);
    if (s != gPlannedSide) {
        const float r = 0.35f + RandomFloat(0.3f);
        switch (edge) {
        case 0:
            x = 0.35f * width;
            y = r * y + (1.0f - r) * height * 0.5f;
            break;
        case 2:
            x = 0.65f * width;
            y = r * y + (1.0f - r) * height * 0.5f;
            break;
        case 1:
            y = 0.65f * height;
            x = r * x + (1.0f - r) * width * 0.5f;
            break;
        default:
            y = 0.35f * height;
            x = r * x + (1.0f - r) * width * 0.5f;
            break;
        }
    }
    auto* point = new ObjectiveFlag(x, y, s == gPlannedSide ? kOwnSetupPoint : kPlannerPoint);
    battle.ObjectiveFlags().Append(point);
    ObjectiveGroup* group = NewGroup(point);
    group->fixed = 1;
    groups.Append(group);
}

// Each group's share of what the points are worth to the side, more in the enemy's half.
void WeighGroups(Battle& battle, ObjectList& groups)
{
    float total = 0.0f;
    ObjectList& points = battle.ObjectiveFlags();
    for (int i = 0; i < points.Count(); ++i)
        total += PlannedSideValue(*static_cast<ObjectiveFlag*>(points.GetAt(i)));
    for (int g = 0; g < groups.Count(); ++g) {
        auto* group = static_cast<ObjectiveGroup*>(groups.GetAt(g));
        float own = 0.0f;
        for (int i = 0; i < group->Count(); ++i)
            own += PlannedSideValue(*static_cast<ObjectiveFlag*>(group->GetAt(i)));
        // Points that score nothing for the side leave the groups weighed by place alone.
        if (total == 0.0f)
            group->weight = group->PositionFactor() / static_cast<float>(groups.Count());
        else
            group->weight = group->PositionFactor() * own / total;
    }
}

} // namespace

void Battle::PlanObjectives()
{
    if (objectiveGroups)
        return;
    objectiveGroups = new ObjectList;
    objectiveGroups->Initialize();
    ObjectList& groups = *objectiveGroups;
    ObjectList& points = ObjectiveFlags();
    Battlefield* map = GetBattlefield();

    if (gOperation) {
        const bool merge = gOperation->scoringKind == 2;
        // The front-line points are made once, by the computer's first call of the battle, and
        // that call comes while the battle is still in set-up (its set-up deployment). They are
        // saved with the battle's points, so a game loaded later in the battle builds its groups
        // from them again without adding more. Made only once the battle was under way, they
        // would never exist in a battle played from its set-up, and would pile up afresh at
        // every load of a game saved during the battle.
        if (!merge && inSetup && map)
            AddFrontLinePoints(*this, *gOperation, *map);
        for (int i = 0; i < points.Count(); ++i)
            groups.Append(NewGroup(static_cast<ObjectiveFlag*>(points.GetAt(i))));
        if (merge)
            MergeNearGroups(groups);
    } else {
        if (points.Count() == 0 && !sideSetupArea[kAxisSide] && !sideSetupArea[kAlliedSide] && map)
            AddPoint(*this, map->WidthMetres() / 2.0f, map->HeightMetres() / 2.0f, kPlannerPoint);
        if (!KeyFlagChosen(*this) && !gSideCodeIsOpponent)
            ChooseKeyFlagPoint();
        for (int i = 0; i < points.Count(); ++i) {
            auto* point = static_cast<ObjectiveFlag*>(points.GetAt(i));
            // Points of no worth to the side still count now and then.
            const bool drawn = RandomInt(4) == 0;
            if (!drawn && !(PlannedSideValue(*point) > 0.0f))
                continue;
            ObjectiveGroup* group = NewGroup(point);
            if (point->sizeClass == kOwnSetupPoint)
                group->fixed = 1;
            groups.Append(group);
        }
        MergeNearGroups(groups);
        if (map)
            AddSetupAreaPoint(*this, *map, groups);
    }
    WeighGroups(*this, groups);
}

/*
 * Keeps the state of objective groups that the planning side works with: which points belong
 * together, where their centre lies, and how urgent and how well garrisoned they are. A group
 * starts from one point and grows by merging, while the pair search remembers measured distances
 * in the group's subList. Most judgements are made for gPlannedSide, so that must be set first,
 * and the turn flags must be refreshed before priorities are computed from them.
 */
#include "opponent/ObjectiveGroup.h"

#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "battle/Operation.h"
#include "map/Battlefield.h"
#include "map/CellRecord.h"
#include "opponent/Distance.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanLists.h"
#include "opponent/PlanningGlobals.h"
#include "units/Unit.h"

namespace {

// One measured pair of the merging search: the other group and its point count when measured.
class PairRecord : public RootObject {
  public:
    // The point count serves as a version: merging points into the other group changes it, which
    // makes this record stale.
    PairRecord(ObjectiveGroup* g, int32_t n, float d) : other(g), points(n), distance(d) {}
    ObjectiveGroup* other;
    int32_t points;
    float distance;
};

// Contested comes before the holder: such a point counts as held by neither side, whatever
// HolderSide reports.
bool IsNeutral(const ObjectiveFlag& point)
{
    return point.contested != 0;
}

bool HeldBy(const ObjectiveFlag& point, SideNumber side)
{
    return !IsNeutral(point) && SideNumber(point.HolderSide()) == side;
}

} // namespace

// The group only refers to its points and does not own them. The subList of distance records is
// its own and goes with it.
ObjectiveGroup::ObjectiveGroup()
{
    Initialize();
    DisownItems();
}

ObjectiveGroup::~ObjectiveGroup()
{
    DeleteAndNull(subList);
}

void ObjectiveGroup::ResetTurnFlags()
{
    targeted = 0;
    // A fixed group is never marked claimed here, even when the planned side holds all its points.
    if (fixed) {
        claimed = 0;
        return;
    }
    const SideNumber other = gPlannedSide.Other();
    // One neutral or enemy-held point is enough to leave the group unclaimed; a group without
    // points comes out claimed.
    bool whole = true;
    for (int i = 0; i < Count(); ++i) {
        const auto& point = *static_cast<ObjectiveFlag*>(GetAt(i));
        if (IsNeutral(point) || HeldBy(point, other))
            whole = false;
    }
    claimed = whole ? 1 : 0;
}

void ObjectiveGroup::ComputePriority()
{
    if (claimed) {
        priority = 0.0f;
        return;
    }
    const SideNumber other = gPlannedSide.Other();
    bool lost = false;
    for (int i = 0; i < Count(); ++i) {
        if (HeldBy(*static_cast<ObjectiveFlag*>(GetAt(i)), other))
            lost = true;
    }
    // With weight 0.3 the priority is about 0.4 if the other side holds a point, and about 0.2 if
    // the open points are merely contested.
    priority = weight * (lost ? 1.33f : 0.67f);
}

bool ObjectiveGroup::IsGarrisoned(int32_t total, PlanGroup** garrison, bool* halfFull)
{
    // Adding 0.99 before the cut rounds up: a total of 10 at weight 0.5 gives 2.5, then 3.49, so 3
    // are needed. Half full then means (3 + 1) / 2 = 2.
    const auto needed = static_cast<int32_t>(static_cast<float>(total) * 0.5f * weight + 0.99f);
    PlanGroup* found = nullptr;
    ObjectList* plan = gBattle ? gBattle->planGroups[gPlannedSide] : nullptr;
    const int32_t index = gBattle && gBattle->objectiveGroups ? gBattle->objectiveGroups->IndexOf(this) : -1;
    // Without the side's plan there is no garrison to count.
    if (plan && index >= 0)
        found = FindGroupOfKind(*plan, kPlanHolding + index);
    if (garrison)
        *garrison = found;
    if (!found) {
        if (halfFull)
            *halfFull = false;
        return false;
    }
    if (halfFull)
        *halfFull = found->Count() >= (needed + 1) / 2;
    return found->Count() >= needed;
}

void ObjectiveGroup::MarkNearZones()
{
    Battlefield* map = Battlefield::Current();
    bool seen[7] = {};
    if (map) {
        // Cells are 20 m wide. A centre at x = 500 gives column 25, and the scan covers columns 15
        // to 34 since the upper bound is exclusive.
        const auto cx = static_cast<int32_t>(centreX * 0.05f);
        const auto cy = static_cast<int32_t>(centreY * 0.05f);
        const int32_t columns = map->Width();
        const int32_t rows = map->Height();
        const int32_t i0 = cx - 10 > 0 ? cx - 10 : 0;
        const int32_t j0 = cy - 10 > 0 ? cy - 10 : 0;
        const int32_t i1 = cx + 10 < columns - 1 ? cx + 10 : columns - 1;
        const int32_t j1 = cy + 10 < rows - 1 ? cy + 10 : rows - 1;
        for (int32_t i = i0; i < i1; ++i) {
            for (int32_t j = j0; j < j1; ++j) {
                if (!map->IsCellInside(i, j))
                    continue;
                const int32_t code = map->Cell(i, j).flags >> kCellZoneShift;
                // The check keeps larger zone codes from indexing past the array.
                if (code < 7)
                    seen[code] = true;
            }
        }
    }
    // Codes 4 to 6 are read for the axis side and 1 to 3 for the other; k maps them to zoneNear 0
    // to 2. Without a map all stay 0.
    const int32_t first = gPlannedSide == kAxisSide ? 4 : 1;
    nearZone = 0;
    for (int32_t k = 2; k >= 0; --k) {
        zoneNear[k] = seen[first + k] ? 1 : 0;
        if (zoneNear[k])
            nearZone = 1;
    }
}

float PlannedSideValue(const ObjectiveFlag& point)
{
    // The worth the battle's end scores, not what the player happens to see.
    return point.ValueForSide(gPlannedSide == kAxisSide, false);
}

void ObjectiveGroup::Init(ObjectiveFlag* point)
{
    // Passing false drops the old points from the list without deleting them, as they belong
    // elsewhere.
    RemoveAll(false);
    Append(point);
    centreX = point->x;
    centreY = point->y;
    DeleteAndNull(subList);
    subList = new ObjectList;
    subList->Initialize();
    claimed = 0;
    targeted = 0;
    fixed = 0;
}

void ObjectiveGroup::Merge(ObjectiveGroup& other)
{
    for (int i = 0; i < other.Count(); ++i)
        Append(other.GetAt(i));
    // The centre is about to move, so distances measured from the old one must go.
    if (subList)
        subList->RemoveAll(true);
    float sumX = 0.0f;
    float sumY = 0.0f;
    float total = 0.0f;
    for (int i = 0; i < Count(); ++i) {
        const auto& point = *static_cast<ObjectiveFlag*>(GetAt(i));
        // The centre is a mean weighted by value: points worth 30 at x = 100 and 10 at x = 300 put
        // it at 150, nearer the richer one.
        const float value = PlannedSideValue(point);
        sumX += point.x * value;
        sumY += point.y * value;
        total += value;
    }
    if (total >= 0.0001f) {
        centreX = sumX / total;
        centreY = sumY / total;
        return;
    }
    // Points worth nothing to the side would pull the centre to the map's corner: their plain
    // mean stands for them.
    sumX = 0.0f;
    sumY = 0.0f;
    for (int i = 0; i < Count(); ++i) {
        const auto& point = *static_cast<ObjectiveFlag*>(GetAt(i));
        sumX += point.x;
        sumY += point.y;
    }
    if (Count() > 0) {
        centreX = sumX / static_cast<float>(Count());
        centreY = sumY / static_cast<float>(Count());
    }
}

float ObjectiveGroup::PositionFactor() const
{
    // The factor applies only outside an operation; otherwise it is neutral.
    if (gOperation || !gBattle)
        return 1.0f;
    Battlefield* map = gBattle->GetBattlefield();
    if (!map)
        return 1.0f;
    // Edge owners are side numbers, or 2 for an edge nobody holds.
    const int32_t own = gPlannedSide.Value();
    const int32_t enemy = gPlannedSide.Other().Value();
    const int32_t* owner = gBattle->edgeOwner;
    const float width = map->WidthMetres();
    const float height = map->HeightMetres();
    float factor = 1.0f;
    const float halfWidth = width / 2.0f;
    // Raises the factor for a centre beyond the middle toward the enemy's edge, provided the two
    // sides hold opposite edges. On a 1000 m width with the enemy at edge 2, x = 750 gives 1.5.
    // Both axes multiply, so 1.5 and 1.6 make 2.4, which is capped at 2.
    if (owner[2] == enemy && owner[0] == own && centreX > halfWidth)
        factor *= centreX / halfWidth;
    else if (owner[2] == own && owner[0] == enemy && centreX < halfWidth)
        factor *= (width - centreX) / halfWidth;
    const float halfHeight = height / 2.0f;
    if (owner[1] == enemy && owner[3] == own && centreY > halfHeight)
        factor *= centreY / halfHeight;
    else if (owner[1] == own && owner[3] == enemy && centreY < halfHeight)
        factor *= (height - centreY) / halfHeight;
    return factor > 2.0f ? 2.0f : factor;
}

float ObjectiveGroup::DistanceTo(float px, float py) const
{
    return Distance2D(centreX, centreY, px, py);
}

float ObjectiveGroup::DistanceTo(Unit* unit)
{
    return unit ? DistanceTo(unit->x, unit->y) : 0.0f;
}

// The caller presets best, and it carries over between calls, so a run over several groups ends
// with the closest pair overall. If nothing beats it, first and second stay unwritten. On equal
// distances the earlier pair wins.
void FindNearestPair(ObjectiveGroup& group, int32_t from, ObjectList& groups, float& best,
                     ObjectiveGroup** first, ObjectiveGroup** second)
{
    for (int32_t i = from; i < groups.Count(); ++i) {
        auto* g = static_cast<ObjectiveGroup*>(groups.GetAt(i));
        if (!g || g == &group || g->fixed)
            continue;
        if (Distance2D(group.centreX, group.centreY, g->centreX, g->centreY) > 125.0f)
            continue;
        float d = 0.0f;
        bool cached = false;
        if (group.subList) {
            for (int k = 0; k < group.subList->Count(); ++k) {
                auto* r = static_cast<PairRecord*>(group.subList->GetAt(k));
                // Both the group and its point count must match. A record from before a merge is
                // passed over and a fresh one appended beside it.
                if (r->other == g && r->points == g->Count()) {
                    d = r->distance;
                    cached = true;
                    break;
                }
            }
        } else {
            group.subList = new ObjectList;
            group.subList->Initialize();
        }
        if (!cached) {
            d = Distance2D(group.centreX, group.centreY, g->centreX, g->centreY);
            group.subList->Append(new PairRecord(g, g->Count(), d));
        }
        if (d < best) {
            best = d;
            if (first)
                *first = &group;
            if (second)
                *second = g;
        }
    }
}

// With no groups the result is null and the distance 9e20, so callers should test the pointer
// before using the distance.
ObjectiveGroup* Battle::NearestObjectiveGroup(float px, float py, float* distance)
{
    ObjectiveGroup* nearest = nullptr;
    float best = 9e20f;
    if (objectiveGroups) {
        for (int i = 0; i < objectiveGroups->Count(); ++i) {
            auto* g = static_cast<ObjectiveGroup*>(objectiveGroups->GetAt(i));
            const float d = Distance2D(px, py, g->centreX, g->centreY);
            if (d < best) {
                best = d;
                nearest = g;
            }
        }
    }
    if (distance)
        *distance = best;
    return nearest;
}

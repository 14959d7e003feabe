/*
 * Carries a computer-planned unit group through its choice of objective and the split that leaves
 * a garrison there. The group's kind holds both its state and an objective index: ChooseObjective
 * writes 10005 plus the index, and MarkTarget and SplitGarrison read it back through the Battle's
 * list of objective groups. SplitGarrison acts only once that objective is claimed, then sorts its
 * units by garrison score and moves the first of them to a new group. The planned side and whether
 * it defends come from globals, which must be set beforehand.
 */
#include "opponent/PlanGroup.h"

#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/Random.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanLists.h"
#include "opponent/PlanningGlobals.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

PlanGroup::PlanGroup()
{
    Initialize();
    // The units belong to the Battle; a group only names them.
    DisownItems();
}

PlanGroup::~PlanGroup() = default;

void PlanGroup::Write(FileStream& stream)
{
    // Sixteen bits hold a heading kind for objective indexes up to 55530 (65535 - 10005).
    stream.WriteUInt16(static_cast<uint16_t>(kind));
    stream.WriteUInt32(static_cast<uint32_t>(Count()));
    for (int i = 0; i < Count(); ++i)
        WriteUnitRef(stream, static_cast<Unit*>(GetAt(i)));
}

namespace {

// Units this close to an objective's centre count as there.
constexpr float kNearObjective = 200.0f;
constexpr float kCalmStress = 50.0f;

// Gives null for a missing battle, a missing list or an index outside it, so callers can pass an
// index taken straight from a kind.
ObjectiveGroup* ObjectiveAt(int32_t index)
{
    if (!gBattle || !gBattle->objectiveGroups || index < 0 || index >= gBattle->objectiveGroups->Count())
        return nullptr;
    return static_cast<ObjectiveGroup*>(gBattle->objectiveGroups->GetAt(index));
}

bool OnGroundVehiclesAvoid(Unit& unit)
{
    const int32_t terrain = unit.GetTerrainType();
    // The same terrain range, 51 to 61, that the route costs treat as building types.
    return unit.kind == Unit::kVehicle && terrain >= 51 && terrain <= 61;
}

// Which units stay behind as a garrison first: infantry, the unarmed and worn ones most of all,
// those close to the objective, never a vehicle stuck on ground it avoids nor a leader.
float GarrisonScore(Unit& unit, const ObjectiveGroup& objective)
{
    float score = 0.0f;
    if (unit.kind == Unit::kInfantry) {
        score = 10000.0f;
        // An infantry unit without weapon 0 and with 100 left in ammunition[0] scores 10000 + 5000
        // - 300 = 14700 before the distance is taken off.
        if (!unit.HasWeapon(0))
            score += 5000.0f - 3.0f * static_cast<float>(unit.ammunition[0]);
        score += 18.0f * static_cast<float>(unit.casualties);
    } else {
        score = unit.HasWeapon(0) ? 0.0f : 50.0f;
    }
    // Distance counts five times as much for a defender: 200 m cost it 100 points, an attacker 20.
    const float k = gSideCodeIsOpponent ? 0.5f : 0.1f;
    score -= k * objective.DistanceTo(unit.x, unit.y);
    if (OnGroundVehiclesAvoid(unit))
        score -= 100000.0f;
    // This only sorts leaders to the back; SplitGarrison skips them as well, since a small group
    // may still reach them.
    if (unit.mayLead)
        score -= 50000.0f;
    return score;
}

// Puts the higher score first. The context must be the ObjectiveGroup being garrisoned.
int CompareGarrisonScores(RootObject* a, RootObject* b, void* context)
{
    const auto& objective = *static_cast<const ObjectiveGroup*>(context);
    const float sa = GarrisonScore(*static_cast<Unit*>(a), objective);
    const float sb = GarrisonScore(*static_cast<Unit*>(b), objective);
    return sa > sb ? -1 : (sa < sb ? 1 : 0);
}

// Counts units that cannot move too, so the garrison's size follows the whole side's strength.
// gBattle must be set.
int32_t CountSideUnits()
{
    int32_t total = 0;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->active && SideNumberOf(unit->side) == gPlannedSide && !unit->IsCaptured())
            ++total;
    }
    return total;
}

} // namespace

void PlanGroup::SplitGarrison(ObjectList& split)
{
    if (kind < kPlanHeading || !gBattle)
        return;
    int32_t index = kind - kPlanHeading;
    // An index the list no longer has falls back to objective 0, and the kind is rewritten to
    // match.
    if (!ObjectiveAt(index)) {
        index = 0;
        kind = kPlanHeading;
    }
    ObjectiveGroup* objective = ObjectiveAt(index);
    if (!objective || !objective->claimed)
        return;
    ObjectList& objectives = *gBattle->objectiveGroups;
    // An attacker with every objective claimed has nowhere to go on to, so the group stays whole.
    if (!gSideCodeIsOpponent) {
        bool open = false;
        for (int o = 0; o < objectives.Count(); ++o)
            if (!static_cast<ObjectiveGroup*>(objectives.GetAt(o))->claimed)
                open = true;
        if (!open)
            return;
    }
    ObjectList* plan = gBattle->planGroups[gPlannedSide];
    if (plan) {
        for (int g = 0; g < plan->Count(); ++g) {
            auto* other = static_cast<PlanGroup*>(plan->GetAt(g));
            // Another group already holds this objective, so this one is let go without leaving
            // anybody.
            if (other != this && other->kind == kPlanHolding + index) {
                kind = gSideCodeIsOpponent ? kPlanReleased : kPlanFree;
                return;
            }
        }
    }

    int32_t movers = 0;
    int32_t near = 0;
    int32_t calm = 0;
    for (int i = 0; i < Count(); ++i) {
        auto* unit = static_cast<Unit*>(GetAt(i));
        if (!unit->active || !unit->CanMoveNow())
            continue;
        ++movers;
        if (objective->DistanceTo(unit->x, unit->y) <= kNearObjective)
            ++near;
        if (unit->stress < kCalmStress)
            ++calm;
    }
    const int32_t total = CountSideUnits();
    // Adding 0.99 rounds nearly all fractions up: 20 units and a weight of 0.4 give 2.4 + 0.99, so
    // 3 are needed.
    const auto needed = static_cast<int32_t>(static_cast<float>(total) * objective->weight * 0.3f + 0.99f);
    if (movers < needed) {
        // Too few to share out: the whole group becomes the holder, kind 10007 turning into 7.
        kind -= kPlanHeading - kPlanHolding;
        return;
    }
    // Without a unit able to move there is nobody to leave behind.
    if (movers == 0)
        return;
    const float moverCount = static_cast<float>(movers);
    // Of 6 movers, at least 4 must be near and 3 calm before the group splits.
    if (static_cast<float>(near) / moverCount < 0.666f || static_cast<float>(calm) / moverCount < 0.5f)
        return;
    const float half = moverCount * 0.5f;
    // At most half the movers stay: with 5 movers and 3 needed, keep is 2.
    const auto keep =
        static_cast<int32_t>(static_cast<float>(needed) < half ? static_cast<float>(needed) : half);
    Sort(CompareGarrisonScores, objective);
    auto* garrison = new PlanGroup;
    // The position counts units looked at, so a leader among the first uses up a place. The index
    // stays put after a removal because the next unit has moved into it.
    for (int i = 0, position = 0; i < Count(); ++position) {
        auto* unit = static_cast<Unit*>(GetAt(i));
        if (position < keep && !unit->mayLead) {
            garrison->Append(unit);
            RemoveAt(i, false);
        } else {
            ++i;
        }
    }
    // One mover gives a keep of 0, for instance; an empty group must not enter the plan.
    if (garrison->Count() == 0) {
        delete garrison;
        return;
    }
    split.Append(garrison);
    if (!gSideCodeIsOpponent) {
        garrison->kind = kind;
        kind = kPlanFree;
    } else {
        garrison->kind = kind - (kPlanHeading - kPlanHolding);
        kind = kPlanReleased;
    }
}

void PlanGroup::MarkTarget()
{
    if (kind < kPlanHeading)
        return;
    ObjectiveGroup* objective = ObjectiveAt(kind - kPlanHeading);
    if (objective && !objective->fixed)
        objective->targeted = 1;
}

void PlanGroup::ChooseObjective(ObjectList& objectives, bool noMark)
{
    Unit* anchor = AnchorUnit();
    if (!anchor)
        return;
    float best = 9.9e20f;
    int32_t chosen = -1;
    // The chosen index goes into the kind, so the list passed in must be the Battle's own for
    // later lookups to match.
    for (int o = objectives.Count() - 1; o >= 0; --o) {
        auto* objective = static_cast<ObjectiveGroup*>(objectives.GetAt(o));
        if (objective->weight <= 0.0f || objective->claimed)
            continue;
        float d = objective->DistanceTo(anchor->x, anchor->y);
        // Another group is on its way there already.
        if (objective->targeted)
            d *= 2.5f;
        // At weight 0.5 and 400 m the cost is 600 to 750; if already targeted, 1500 to 1875.
        const float cost = (2.0f - objective->weight) * (1.0f + RandomFloat(0.25f)) * d;
        if (cost < best) {
            best = cost;
            chosen = o;
        }
    }
    // With nothing eligible the group keeps its former kind.
    if (chosen < 0)
        return;
    kind = kPlanHeading + chosen;
    auto* winner = static_cast<ObjectiveGroup*>(objectives.GetAt(chosen));
    if (!noMark && !winner->fixed)
        winner->targeted = 1;
}

Unit* PlanGroup::AnchorUnit()
{
    for (int i = 0; i < Count(); ++i) {
        auto* unit = static_cast<Unit*>(GetAt(i));
        if (unit->active && !unit->CanMoveNow())
            return unit;
    }
    return Count() > 0 ? static_cast<Unit*>(GetAt(Count() - 1)) : nullptr;
}

void PlanGroup::UpdateCentre()
{
    if (Count() == 0)
        return;
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (int i = 0; i < Count(); ++i) {
        auto* unit = static_cast<Unit*>(GetAt(i));
        sumX += unit->x;
        sumY += unit->y;
    }
    centreX = sumX / static_cast<float>(Count());
    centreY = sumY / static_cast<float>(Count());
}

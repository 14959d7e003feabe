/*
 * Puts units of the planned side on the map and files them in garrison groups of that side's plan.
 * A garrison is recognised by its kind, kPlanHolding plus the index of the objective group in the
 * battle's own list, so sorted copies of that list serve for choosing only and the index is looked
 * up again afterwards. PlaceCommander measures from where the squads stand, so they need their
 * final positions before it runs. PlaceSupportUnit, PlaceOtherUnit and PlaceCommander leave a unit
 * marked kFixedInPlace where it is.
 */
#include "opponent/Deployment.h"

#include <cmath>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/DeploymentWork.h"
#include "opponent/Distance.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanLists.h"
#include "opponent/SetupPlacement.h"

using deployment::AdvanceWindow;
using deployment::kFixedInPlace;
using deployment::kOffMapShift;
using deployment::NamingList;
using deployment::UnitAt;

namespace {

// Tries for a headquarters' place beside its men: the ground test is strict for the first ones,
// looser for the next, and left out for the rest.
constexpr int32_t kCommanderAttempts = 1000;
// Attempts 0 to 249 take the strict ground test, 250 to 499 the looser one and 500 to 999 none,
// since both limits count from attempt 0.
constexpr int32_t kStrictGroundAttempts = 250;
constexpr int32_t kGroundTestedAttempts = 500;

bool IsLevelOneHeadquarters(Unit* unit)
{
    int32_t level = 0;
    return unit->IsHeadquarters(&level) && level == 1;
}

// The sort context is the unit itself, so the order holds only for the place where that unit
// stands during the sort.
int CompareObjectiveDistance(RootObject* a, RootObject* b, void* context)
{
    auto* unit = static_cast<Unit*>(context);
    auto* ga = static_cast<ObjectiveGroup*>(a);
    auto* gb = static_cast<ObjectiveGroup*>(b);
    const float da = Distance2D(unit->x, unit->y, ga->centreX, ga->centreY);
    const float db = Distance2D(unit->x, unit->y, gb->centreX, gb->centreY);
    return da < db ? -1 : (da > db ? 1 : 0);
}

// The planned side's garrison of the objective group with this index, made when there is none.
PlanGroup* GarrisonFor(Battle& battle, int32_t index)
{
    ObjectList* plan = battle.planGroups[gPlannedSide];
    if (!plan)
        return nullptr;
    // Looking before making keeps one garrison per objective index, however many units are sent to
    // it one after another.
    if (PlanGroup* garrison = FindGroupOfKind(*plan, kPlanHolding + index))
        return garrison;
    auto* garrison = new PlanGroup;
    garrison->kind = kPlanHolding + index;
    plan->Append(garrison);
    return garrison;
}

// The subordinate standing nearest all the others.
Unit* CentreSubordinate(const NamingList& subordinates)
{
    // Each candidate's distances to the others are summed and the smallest sum wins; a tie keeps
    // the earlier one. Three men in a row at x = 0, 10 and 40 give sums of 50, 40 and 70, so the
    // one at 10 is chosen. A lone subordinate has sum 0 and wins, while an empty list gives null,
    // which PlaceCommander rules out beforehand.
    Unit* centre = nullptr;
    float best = 9e20f;
    for (int i = 0; i < subordinates.Count(); ++i) {
        Unit* a = UnitAt(subordinates, i);
        const float az = a->GetElevation();
        float sum = 0.0f;
        for (int k = 0; k < subordinates.Count(); ++k) {
            Unit* b = UnitAt(subordinates, k);
            if (b != a)
                sum += Distance3D(a->x, a->y, az, b->x, b->y, b->GetElevation());
        }
        if (sum < best) {
            best = sum;
            centre = a;
        }
    }
    return centre;
}

bool OnMap(const Battlefield* map, float x, float y)
{
    // The far edges are outside: on a map 1000 metres wide, x = 1000 is already off it.
    return map && x >= 0.0f && y >= 0.0f && x < map->WidthMetres() && y < map->HeightMetres();
}

} // namespace

bool DeploymentRoutines::AssignToNearestGarrison(Unit* unit, int32_t supportCount)
{
    if (!battle_.objectiveGroups)
        return false;
    // The sort works on a list of its own because reordering the battle's list would change the
    // indices that garrison kinds are built from.
    NamingList nearest;
    for (int i = 0; i < battle_.objectiveGroups->Count(); ++i)
        nearest.Append(battle_.objectiveGroups->GetAt(i));
    nearest.Sort(CompareObjectiveDistance, unit);
    const float reach = ObjectiveReachRadius(unit);
    ObjectiveGroup* chosen = nullptr;
    for (int i = 0; i < nearest.Count(); ++i) {
        auto* objective = static_cast<ObjectiveGroup*>(nearest.GetAt(i));
        // The list runs from near to far, so once one objective is out of reach the rest are too.
        if (Distance2D(unit->x, unit->y, objective->centreX, objective->centreY) > reach)
            break;
        if (!objective->IsGarrisoned(supportCount, nullptr, nullptr)) {
            chosen = objective;
            break;
        }
    }
    if (!chosen)
        return false;
    // The index has to come from the battle's list; the position in the sorted copy would name
    // another objective's garrison.
    PlanGroup* garrison = GarrisonFor(battle_, battle_.objectiveGroups->IndexOf(chosen));
    if (!garrison)
        return false;
    garrison->Append(unit);
    AdvanceWindow();
    return true;
}

bool DeploymentRoutines::PlaceSupportUnit(Unit* unit, Array2D& sightMap, ObjectList& roleZero, bool freeSetup)
{
    const int32_t role = unit->GetSupportRole();
    if (role != 0 && role != 1)
        return false;
    // A unit that is not moved here still counts as handled: the result is true for roles 0 and 1
    // whether or not the set-up is free.
    if (unit->setupZone != kFixedInPlace && freeSetup)
        PlaceUnitInSetupZone(unit, sightMap, true);
    AdvanceWindow();
    if (role == 0)
        roleZero.Append(unit);
    return true;
}

void DeploymentRoutines::FillGarrisons(ObjectList& pool, ObjectList& objectives, int32_t supportCount,
                                       Array2D& sightMap)
{
    if (!battle_.objectiveGroups)
        return;
    // First every objective gets half its garrison, then the whole of it.
    for (const bool whole : {false, true}) {
        for (int o = 0; o < objectives.Count() && pool.Count() > 0; ++o) {
            auto* objective = static_cast<ObjectiveGroup*>(objectives.GetAt(o));
            const int32_t index = battle_.objectiveGroups->IndexOf(objective);
            if (index < 0)
                continue;
            bool half = false;
            bool full = objective->IsGarrisoned(supportCount, nullptr, &half);
            // The index moves on only past a unit that could not be placed. After a success the
            // unit leaves the pool and the next one slides into the same index, so stepping on as
            // well would skip it.
            for (int i = 0; i < pool.Count() && !(whole ? full : half);) {
                Unit* unit = UnitAt(pool, i);
                if (PlaceUnitAtObjective(unit, sightMap, objective) != 1) {
                    ++i;
                    continue;
                }
                PlanGroup* garrison = GarrisonFor(battle_, index);
                if (!garrison)
                    return;
                garrison->Append(unit);
                pool.RemoveAt(i, false);
                // Both marks are read again after each unit, so filling stops as soon as the pass
                // has reached its half or whole strength and the remaining pool goes to the next
                // objective.
                full = objective->IsGarrisoned(supportCount, nullptr, &half);
                AdvanceWindow();
            }
        }
    }
}

void DeploymentRoutines::PlaceOtherUnit(Unit* unit, Array2D& sightMap)
{
    // Support role 1 is left out because PlaceSupportUnit deals with those units.
    if (unit->setupZone == kFixedInPlace || unit->GetSupportRole() == 1)
        return;
    // An attacker places its platoon headquarters beside their men afterwards.
    if (!gSideCodeIsOpponent && unit->kind == Unit::kInfantry && IsLevelOneHeadquarters(unit))
        return;
    PlaceUnitInSetupZone(unit, sightMap, false);
    AdvanceWindow();
}

bool DeploymentRoutines::PlaceCommander(Unit* headquarters, Array2D& sightMap)
{
    if (headquarters->kind != Unit::kInfantry || !IsLevelOneHeadquarters(headquarters) ||
        headquarters->setupZone == kFixedInPlace)
        return false;
    NamingList subordinates;
    ObjectList& units = battle_.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitAt(units, i);
        if (unit->kind == Unit::kInfantry && unit->linkedUnit == headquarters)
            subordinates.Append(unit);
    }
    // Without men there is nothing to stand beside, so the ordinary zone placement serves, and
    // false tells the caller that no group was changed.
    if (subordinates.Count() == 0) {
        PlaceUnitInSetupZone(headquarters, sightMap, false);
        return false;
    }
    Unit* centre = CentreSubordinate(subordinates);

    const Battlefield* map = battle_.GetBattlefield();
    // The facing is in degrees and is turned into radians for the sine and cosine.
    const double heading = static_cast<double>(centre->facing) * 0.017453292519943295;
    const auto ahead = static_cast<float>(std::cos(heading));
    const auto aside = static_cast<float>(std::sin(heading));
    bool placed = false;
    for (int32_t attempt = 0; attempt < kCommanderAttempts && !placed; ++attempt) {
        // The spot lies some way ahead of the central man and is then scattered on both axes. With
        // him at (100, 200), facing 0 and draws of 10, 30 and 30, d is 15 and the spot is (115,
        // 200).
        const float d = 5.0f + RandomFloat(25.0f);
        const float px = centre->x + d * ahead + (RandomFloat(60.0f) - 30.0f);
        const float py = centre->y + d * aside + (RandomFloat(60.0f) - 30.0f);
        // Without a map the ground test fails here, and the later attempts fail at OnMap, so the
        // headquarters is not placed by this loop.
        if (attempt < kGroundTestedAttempts &&
            (!map || map->MoveClassAt(px, py, attempt < kStrictGroundAttempts) == 0))
            continue;
        if (!headquarters->CanEnter(px, py, 1) || !OnMap(map, px, py) ||
            !headquarters->CanBePlacedAt(px, py) || headquarters->FindCrowdingUnit(px, py, 0.0f, nullptr))
            continue;
        headquarters->SetPosition(px, py);
        placed = true;
    }
    // Without a spot the headquarters keeps its place; one still parked off the map comes back.
    if (!placed && headquarters->x >= kOffMapShift)
        headquarters->SetPosition(headquarters->x - kOffMapShift, headquarters->y);

    bool joined = false;
    if (gSideCodeIsOpponent) {
        if (ObjectList* plan = battle_.planGroups[gPlannedSide]) {
            PlanGroup* ownGroup = FindGroupHolding(*plan, headquarters);
            PlanGroup* theirGroup = FindGroupHolding(*plan, centre);
            // A headquarters already in its men's group is not appended a second time, and the
            // result then stays false.
            if (theirGroup && theirGroup != ownGroup) {
                theirGroup->Append(headquarters);
                joined = true;
            }
        }
    }
    AdvanceWindow();
    return joined;
}

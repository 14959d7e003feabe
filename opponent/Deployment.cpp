/*
 * Sets up the planned side's units before the battle and leaves them sorted into the groups of its
 * plan. RunDeployment collects the units in one large group, and the DeploymentRoutines steps take
 * units out of it as they find them a place. What remains becomes single groups that are then
 * merged, when gSideCodeIsOpponent is set, or is dealt out to one to three wings. Several lists
 * name the same units at once, so removals pass false and the temporary lists own nothing. The
 * steps depend on their order, since later ones work from the positions and lists that earlier
 * ones leave.
 */
#include "opponent/Deployment.h"

#include <algorithm>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "framework/Array2D.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/ComputerThinkingWindow.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanningGlobals.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

// A unit's deployment state is its set-up zone (`Unit::setupZone`), the field the scenario, the
// set-up placement rule and saved games carry; 7 when it stays where it stands.
constexpr uint32_t kFixedInPlace = 7;
// Units waiting to be placed stand this far off the map.
constexpr float kOffMapShift = 99999.0f;
// Categories run from 0 to 12. The last one accepts any unit, so its pass picks up whatever the
// earlier passes left.
constexpr int32_t kCategories = 13;
constexpr int32_t kMaxWings = 3;

// A list for one step that only names its units.
class NamingList : public ObjectList {
  public:
    NamingList()
    {
        Initialize();
        DisownItems();
    }
};

Unit* UnitAt(ObjectList& list, int i)
{
    return static_cast<Unit*>(list.GetAt(i));
}

void AdvanceWindow()
{
    // The check lets a deployment run without a window on screen.
    if (gThinkingWindow)
        gThinkingWindow->Advance();
}

// Walks the list and takes out (keeping the others' order) every unit the test accepts.
template <class Test> void RemoveUnitsIf(ObjectList& list, Test test)
{
    // The index stays put after a removal, because the next unit has moved into that slot. The
    // test runs once for each unit, so callers can pass tests that also place the unit or add it
    // to another list.
    for (int i = 0; i < list.Count();) {
        if (test(UnitAt(list, i)))
            list.RemoveAt(i, false);
        else
            ++i;
    }
}

int32_t HeadquartersLevel(Unit* unit)
{
    // Returns -1 for a unit that is no headquarters, which keeps it apart from a headquarters of
    // level 0.
    int32_t level = 0;
    return unit->IsHeadquarters(&level) ? level : -1;
}

bool HasInfantrySubordinate(Battle& battle, Unit* headquarters)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        Unit* other = UnitAt(units, i);
        if (other->kind == Unit::kInfantry && other->linkedUnit == headquarters)
            return true;
    }
    return false;
}

bool InCategory(Battle& battle, Unit* unit, int32_t category)
{
    // The categories overlap, so the order of the passes decides: an armed armoured unit goes in
    // pass 2, an unarmed one in pass 3, and pass 4 gets the vehicles that are left.
    switch (category) {
    case 0:
        return unit->kind == Unit::kInfantry && HeadquartersLevel(unit) == 1 &&
               HasInfantrySubordinate(battle, unit);
    case 1:
        return unit->kind == Unit::kInfantry && unit->IsSquad() && unit->linkedUnit != nullptr;
    case 2:
        return unit->IsArmored(0, 0) && unit->HasWeapon(0);
    case 3:
        return unit->IsArmored(0, 0);
    case 4:
        return unit->kind == Unit::kVehicle;
    case 5:
        return HeadquartersLevel(unit) >= 0;
    default:
        break;
    }
    const int32_t weaponKind = unit->GetWeaponKind();
    switch (category) {
    case 6:
        return weaponKind == 0;
    case 7:
        return weaponKind == 1 || weaponKind == 9;
    case 8:
        return weaponKind == 2 || weaponKind == 3;
    case 9:
        return weaponKind == 4;
    case 10:
        return weaponKind == 5;
    case 11:
        return weaponKind == 6;
    default:
        return true;
    }
}

// Along the front: y when the planned side holds the x = 0 or x = width edge, else x.
bool FrontAlongY(const Battle& battle)
{
    return battle.edgeOwner[0] == gPlannedSide.Value() || battle.edgeOwner[2] == gPlannedSide.Value();
}

struct AxisContext {
    bool alongY;
};

int CompareAlongAxis(RootObject* a, RootObject* b, void* context)
{
    const bool alongY = static_cast<AxisContext*>(context)->alongY;
    const float ca = alongY ? static_cast<Unit*>(a)->y : static_cast<Unit*>(a)->x;
    const float cb = alongY ? static_cast<Unit*>(b)->y : static_cast<Unit*>(b)->x;
    return ca < cb ? -1 : (ca > cb ? 1 : 0);
}

float AlongAxis(const Unit* unit, bool alongY)
{
    return alongY ? unit->y : unit->x;
}

PlanGroup* GroupHolding(ObjectList* plan, Unit* unit)
{
    if (!plan)
        return nullptr;
    for (int g = 0; g < plan->Count(); ++g) {
        auto* group = static_cast<PlanGroup*>(plan->GetAt(g));
        if (group->Contains(unit))
            return group;
    }
    return nullptr;
}

// Facing away from the own map edge: edge 0 (x = 0) looks along +x, and so on round.
float FacingForEdge(int32_t edge)
{
    switch (edge) {
    case 0:
        return 0.0f;
    case 1:
        return 270.0f;
    case 2:
        return 180.0f;
    case 3:
        return 90.0f;
    default:
        return 270.0f;
    }
}

bool FreeSetupChosen(const Battle& battle)
{
    // Any one of three things frees the units to be placed anew: the shell's option, a deployment
    // field on the battle, or an operation past its first battle.
    if (gBattleShell->ComputerSetupOption() == 1 || battle.deploymentField != 0)
        return true;
    return gOperation && gOperation->BattleNumber() > 1;
}

Unit* CarrierOf(Unit* unit)
{
    // Null both for units that are not infantry and for infantry without a carrier, so callers
    // need just one check.
    auto* infantry = unit->kind == Unit::kInfantry ? dynamic_cast<InfantryUnit*>(unit) : nullptr;
    return infantry ? infantry->carrier : nullptr;
}

void DetachGroup(ObjectList& plan, PlanGroup*& group)
{
    // The group leaves the plan before it is deleted, so the plan keeps no pointer to it, and the
    // caller's own pointer is nulled through the reference.
    const int index = plan.IndexOf(group);
    if (index >= 0)
        plan.RemoveAt(index, false);
    delete group;
    group = nullptr;
}

} // namespace

int32_t DeploymentRoutines::CountSupportUnits(ObjectList& units)
{
    int32_t n = 0;
    for (int i = 0; i < units.Count(); ++i)
        if (UnitAt(units, i)->GetSupportRole() != 0)
            ++n;
    return n;
}

void DeploymentRoutines::TakeRoleZeroUnits(ObjectList& units, ObjectList& roleZero)
{
    RemoveUnitsIf(units, [&roleZero](Unit* unit) {
        if (unit->GetSupportRole() != 0)
            return false;
        // The unit joins the second list before the removal, so it is in one of the two lists
        // throughout.
        roleZero.Append(unit);
        AdvanceWindow();
        return true;
    });
}

void DeploymentRoutines::KeepSquadsAndCommanders(ObjectList& units)
{
    // This thins out a list of names; the units stay in whatever groups hold them.
    RemoveUnitsIf(units, [](Unit* unit) {
        if (unit->kind != Unit::kInfantry)
            return true;
        return !unit->IsSquad() && HeadquartersLevel(unit) != 1;
    });
}

void DeploymentRoutines::ShiftOffMap(ObjectList& units)
{
    for (int i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitAt(units, i);
        // Moves waiting units far beyond the map along x, so their old positions do not count as
        // occupied ground near the units being placed. Units fixed in place keep their position.
        if (unit->setupZone != kFixedInPlace)
            unit->x += kOffMapShift;
    }
}

void DeploymentRoutines::MakeSingleGroup(Unit* unit, ObjectList& groups)
{
    auto* group = new PlanGroup;
    group->Append(unit);
    // A group of one has its centre on its unit, so the unit needs to be at its final place, or
    // still waiting off the map, when this is called.
    group->centreX = unit->x;
    group->centreY = unit->y;
    groups.Append(group);
}

void DeploymentRoutines::SetBuildingHeights(Unit* unit)
{
    if (SideNumberOf(unit->side) != gPlannedSide || unit->setupZone == kFixedInPlace)
        return;
    const int32_t terrain = unit->GetTerrainType();
    float height = 0.0f;
    // Infantry on one of these three terrain types gets height 1 on one outcome of a two-way draw.
    // The other units handled here are set back to 0, whatever height they had.
    if (unit->kind == Unit::kInfantry && (terrain == 46 || terrain == 48 || terrain == 49) &&
        RandomInt(2) == 0)
        height = 1.0f;
    if (terrain >= 51 && terrain <= 61)
        height = 0.0f;
    unit->heightAboveGround = height;
}

void DeploymentRoutines::JoinCarrierGroup(Unit* unit)
{
    // Passengers were kept out of the deployable group, so this is where they enter the plan, in
    // the group that holds their carrier. Without a carrier or a group for it, the unit is left as
    // it is.
    if (SideNumberOf(unit->side) != gPlannedSide || !unit->IsPassenger(false))
        return;
    Unit* carrier = CarrierOf(unit);
    if (!carrier)
        return;
    ObjectList* plan = battle_.planGroups[gPlannedSide];
    PlanGroup* group = GroupHolding(plan, carrier);
    // The second test keeps a passenger from being listed twice in the same group.
    if (group && !group->Contains(unit))
        group->Append(unit);
}

void DeploymentRoutines::DistributeToWings(ObjectList& source, PlanGroup** wings, int32_t wingCount,
                                           int32_t category)
{
    // The matching units are named in a list of their own first, because the loops below remove
    // them from source while they walk.
    NamingList work;
    for (int i = 0; i < source.Count(); ++i)
        if (InCategory(battle_, UnitAt(source, i), category))
            work.Append(source.GetAt(i));
    if (work.Count() == 0)
        return;
    auto takeFromSource = [&source](Unit* unit) {
        const int index = source.IndexOf(unit);
        if (index >= 0)
            source.RemoveAt(index, false);
    };

    // These squads follow the unit they are linked to and join the first wing that contains it.
    // That works because pass 0 has already dealt out the headquarters that have infantry under
    // them.
    if (category == 1) {
        for (int i = work.Count() - 1; i >= 0; --i) {
            Unit* unit = UnitAt(work, i);
            takeFromSource(unit);
            for (int w = 0; w < wingCount; ++w) {
                if (wings[w]->Contains(unit->linkedUnit)) {
                    wings[w]->Append(unit);
                    break;
                }
            }
        }
        return;
    }

    AxisContext axis{FrontAlongY(battle_)};
    Battlefield* map = battle_.GetBattlefield();
    const float size = map ? (axis.alongY ? map->HeightMetres() : map->WidthMetres()) : 0.0f;
    // Sorted from low to high along the front, so a unit's index tells which part of the line it
    // belongs to.
    work.Sort(CompareAlongAxis, &axis);
    NamingList low;
    NamingList high;
    const int n = work.Count();
    for (int i = n - 1; i >= 0; --i) {
        Unit* unit = UnitAt(work, i);
        takeFromSource(unit);
        const float along = AlongAxis(unit, axis.alongY);
        bool toLow;
        // The first third goes low and the last third high; those between are judged by where they
        // stand. With 6 units, 0 and 1 go low, 2 goes low if it stands below 0.667 of the front, 3
        // if below 0.333, and 4 and 5 go high. A lone unit goes low unless it stands in the upper
        // third.
        if (i < n / 3)
            toLow = true;
        else if (i < (n + 1) / 2)
            toLow = along < 0.667f * size;
        else if (i < 2 * n / 3)
            toLow = along < 0.333f * size;
        else
            toLow = false;
        (toLow ? low : high).Append(unit);
    }
    if (wingCount >= 3) {
        // The loop above ran from the top down and filled both lists in falling order, so they are
        // sorted again before their inner ends are picked.
        low.Sort(CompareAlongAxis, &axis);
        high.Sort(CompareAlongAxis, &axis);
        // The third wing takes the middle of the line: the lowest units of high and the highest of
        // low. With 5 units in each list, (5 + 1) / 3 = 2 come from each, so the middle wing gets
        // 4 and the outer wings 3 each.
        const int fromHigh = (high.Count() + 1) / 3;
        const int fromLow = (low.Count() + 1) / 3;
        for (int i = 0; i < fromHigh; ++i) {
            wings[2]->Append(high.GetAt(0));
            high.RemoveAt(0, false);
        }
        for (int i = 0; i < fromLow; ++i) {
            const int last = low.Count() - 1;
            wings[2]->Append(low.GetAt(last));
            low.RemoveAt(last, false);
        }
    }
    // With a single wing, both halves end up in wing 0.
    PlanGroup* lowWing = wingCount >= 2 ? wings[1] : wings[0];
    for (int i = 0; i < high.Count(); ++i)
        wings[0]->Append(high.GetAt(i));
    for (int i = 0; i < low.Count(); ++i)
        lowWing->Append(low.GetAt(i));
}

int32_t DrawWingCount(int32_t objectiveGroups)
{
    // More objective groups make more wings likelier. With even draws, one wing comes up 3 times
    // in 4 for 2 groups, 2 in 3 for 3, 1 in 2 for 4 and 1 in 3 for 5. Six groups give two wings,
    // and more than six give three wings 1 time in 4. The result must not exceed kMaxWings, the
    // size of the caller's array.
    switch (objectiveGroups) {
    case 0:
    case 1:
        return 1;
    case 2:
        return RandomInt(4) < 3 ? 1 : 2;
    case 3:
        return RandomInt(3) < 2 ? 1 : 2;
    case 4:
        return RandomInt(2) == 0 ? 1 : 2;
    case 5:
        return RandomInt(3) == 1 ? 1 : 2;
    case 6:
        return 2;
    default:
        return RandomInt(4) < 3 ? 2 : 3;
    }
}

void RunDeployment(Battle& battle, DeploymentRoutines& routines)
{
    const SideNumber side = gPlannedSide;
    // Any earlier plan of the side is discarded, and the new one is stored at once because later
    // steps such as JoinCarrierGroup look it up through the battle.
    delete battle.planGroups[side];
    auto* plan = new ObjectList;
    plan->Initialize();
    battle.planGroups[side] = plan;
    auto* deployable = new PlanGroup;
    deployable->kind = 0;

    gFreeSetup = FreeSetupChosen(battle);

    NamingList fortifications;
    NamingList fixed;
    NamingList squads;
    ObjectList& units = battle.UnitList();
    const bool hideInfantry = gSideCodeIsOpponent && gBattleShell->BattleOption() > 0;
    for (int i = units.Count() - 1; i >= 0; --i) {
        Unit* unit = UnitAt(units, i);
        if (SideNumberOf(unit->side) != side || !unit->active)
            continue;
        // A unit that may lead is the one whose way to its side's set-up edge places the side's
        // gathering point, is never left behind as a garrison and stays with its group when out
        // of rounds. The mark belongs with a set-up area of the side's own, and no battle of ours
        // gives a side one: nothing sets the mark, and it is not stored. Setting it for units
        // that arrive after this would give them alone a leader's part.
        if (!battle.sideSetupArea[side])
            unit->mayLead = 0;
        const bool passenger = unit->IsPassenger(false);
        if (unit->kind == Unit::kInfantry && passenger) {
            // A passenger of a carrier that is fixed in place becomes fixed too, so the later
            // steps do not shift or place it apart from its carrier.
            Unit* carrier = CarrierOf(unit);
            if (carrier && carrier->setupZone == kFixedInPlace)
                unit->setupZone = kFixedInPlace;
        }
        // Aircraft and passengers stay out of the deployable group. Fortifications go to their own
        // list, and those fixed in place go to neither.
        if (unit->kind != Unit::kAircraft && !passenger) {
            if (unit->kind == Unit::kFortification) {
                if (unit->setupZone != kFixedInPlace)
                    fortifications.Append(unit);
            } else {
                deployable->Append(unit);
            }
        }
        if (hideInfantry && unit->kind == Unit::kInfantry)
            unit->hide = 1;
        if (unit->setupZone != kFixedInPlace && unit->kind != Unit::kFortification && !unit->noTurn) {
            int32_t edge = battle.MapEdgeOfSide(side);
            const VehicleTypeRecord* type = unit->kind == Unit::kVehicle ? unit->VehicleType() : nullptr;
            // Types with a negative left traverse are set facing the opposite way: edge 1 becomes
            // edge 3, so the unit faces 90 instead of 270.
            if (type && type->leftTraverse < 0)
                edge = (edge + 2) % 4;
            unit->facing = FacingForEdge(edge);
        }
    }

    if (gThinkingWindow)
        gThinkingWindow->SetStepCount(deployable->Count() + 4 + fortifications.Count());
    auto* support = new PlanGroup;
    support->kind = 1;
    plan->Append(support);
    plan->Append(deployable);

    // One 16-bit value a 20-m cell, indexed [column along x][row along y], cleared.
    Array2D sightMap;
    // Without a battlefield the array is left unallocated, and it is still handed to the routines
    // below.
    if (Battlefield* map = battle.GetBattlefield())
        if (sightMap.Allocate(2, static_cast<uint32_t>(map->Width()), static_cast<uint32_t>(map->Height())))
            std::fill_n(sightMap.As<int16_t>(), sightMap.Count(), int16_t{0});
    routines.BuildSetupSightMap(sightMap);
    AdvanceWindow();

    int32_t supportCount = 0;
    if (gSideCodeIsOpponent) {
        // Counted before the fixed units are split off, so the number covers both lists.
        supportCount = routines.CountSupportUnits(*deployable);
        // Walked from the end so that a removal does not shift units still to be looked at.
        // Without free set-up, every unit is marked as fixed here and the deployable group ends up
        // empty.
        for (int i = deployable->Count() - 1; i >= 0; --i) {
            Unit* unit = UnitAt(*deployable, i);
            if (unit->setupZone == kFixedInPlace || !gFreeSetup) {
                unit->setupZone = kFixedInPlace;
                deployable->RemoveAt(i, false);
                fixed.Append(unit);
            }
        }
        // The squads are noted now, because the steps below take units out of the deployable group
        // and GatherSquadsToCommanders needs the list later.
        for (int i = 0; i < deployable->Count(); ++i)
            squads.Append(deployable->GetAt(i));
        routines.KeepSquadsAndCommanders(squads);
        routines.TakeRoleZeroUnits(fixed, *support);
        routines.SortByRoleThenObjective(fixed);
        // Fixed units that find a garrison drop out here; the others wait in this list until the
        // placing is over.
        RemoveUnitsIf(fixed,
                      [&](Unit* unit) { return routines.AssignToNearestGarrison(unit, supportCount); });
    }

    // Done before any placing, so each unit comes onto the map as its own turn to be placed comes.
    if (gFreeSetup)
        routines.ShiftOffMap(*deployable);
    if (fortifications.Count() > 0 && gFreeSetup)
        routines.PlaceFortificationsOfType1(fortifications, sightMap);

    RemoveUnitsIf(*deployable, [&](Unit* unit) {
        return routines.PlaceSupportUnit(unit, sightMap, *support, gFreeSetup);
    });

    if (gSideCodeIsOpponent) {
        routines.SortByRoleThenObjective(*deployable);
        routines.RateObjectives();
        NamingList objectives;
        if (battle.objectiveGroups)
            for (int i = 0; i < battle.objectiveGroups->Count(); ++i)
                objectives.Append(battle.objectiveGroups->GetAt(i));
        // The shuffle has to come before the sort, since after it the ranking would be lost.
        objectives.Shuffle();
        routines.SortObjectivesByRank(objectives);
        routines.FillGarrisons(*deployable, objectives, supportCount, sightMap);
        if (gFreeSetup)
            for (int i = 0; i < deployable->Count(); ++i)
                routines.PlaceOtherUnit(UnitAt(*deployable, i), sightMap);

        // The fixed units come back only after the PlaceOtherUnit loop, which would otherwise give
        // them a new place.
        for (int i = 0; i < fixed.Count(); ++i)
            deployable->Append(fixed.GetAt(i));
        fixed.RemoveAll(false);
        NamingList singles;
        for (int i = 0; i < deployable->Count(); ++i)
            routines.MakeSingleGroup(UnitAt(*deployable, i), singles);
        // By now each unit left in the big group has a group of its own, so the big one can leave
        // the plan.
        DetachGroup(*plan, deployable);
        routines.MergeGroups(singles);
        for (int i = 0; i < singles.Count(); ++i)
            plan->Append(singles.GetAt(i));
        // The plan holds the merged groups from here on, so the temporary list lets go of them
        // without deleting them.
        singles.RemoveAll(false);
        if (support->Count() == 0)
            DetachGroup(*plan, support);

        routines.GatherSquadsToCommanders(squads);
        routines.GatherFormations();
        if (gFreeSetup)
            for (int g = 0; g < plan->Count(); ++g)
                RemoveUnitsIf(*static_cast<PlanGroup*>(plan->GetAt(g)),
                              [&](Unit* unit) { return routines.PlaceCommander(unit, sightMap); });
        AdvanceWindow();
    } else {
        deployable->Shuffle();
        const int32_t objectiveCount = battle.objectiveGroups ? battle.objectiveGroups->Count() : 0;
        const int32_t wingCount = DrawWingCount(objectiveCount);
        PlanGroup* wings[kMaxWings] = {};
        for (int32_t w = 0; w < wingCount; ++w) {
            wings[w] = new PlanGroup;
            wings[w]->kind = 0;
            plan->Append(wings[w]);
        }
        // In this branch placing comes before the dealing out, because DistributeToWings goes by
        // where the units stand along the front.
        if (gFreeSetup) {
            for (int i = 0; i < deployable->Count(); ++i)
                routines.PlaceOtherUnit(UnitAt(*deployable, i), sightMap);
            routines.GatherFormations();
            RemoveUnitsIf(*deployable, [&](Unit* unit) { return routines.PlaceCommander(unit, sightMap); });
        }
        AdvanceWindow();
        // The passes run in rising order, each taking its units out of the group: linked squads in
        // pass 1 need the headquarters from pass 0 in their wings, and the catch-all must come
        // last.
        for (int32_t category = 0; category < kCategories; ++category)
            routines.DistributeToWings(*deployable, wings, wingCount, category);
        DetachGroup(*plan, deployable);
    }

    battle.UpdateAllUnits();
    AdvanceWindow();
    // These fortifications wait until the other units have been placed and updated.
    if (fortifications.Count() > 0 && gFreeSetup)
        routines.PlaceFortifications(fortifications);
    // This pass needs the final positions, as the height depends on the terrain under the unit,
    // and the final groups, as a passenger is added to the one its carrier ended up in.
    for (int i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitAt(units, i);
        routines.SetBuildingHeights(unit);
        routines.JoinCarrierGroup(unit);
    }
    AdvanceWindow();
    // The temporary lists name units they do not own; the sight map frees itself.
}

void Battle::PlanDeployment()
{
    DeploymentRoutines routines(*this);
    RunDeployment(*this, routines);
}

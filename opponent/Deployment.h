#pragma once
#include <cstdint>

class Array2D;
class Battle;
class ObjectList;
class PlanGroup;
class Unit;

// The routines the computer side's set-up hands its units to: grouping, placing and gathering.
// The deployment step fixes when each runs; the routines are virtual so that a test can watch it.
class DeploymentRoutines {
  public:
    explicit DeploymentRoutines(Battle& battle) : battle_(battle) {}
    virtual ~DeploymentRoutines() = default;
    DeploymentRoutines(const DeploymentRoutines&) = delete;
    DeploymentRoutines& operator=(const DeploymentRoutines&) = delete;

    // --- Sorting the side's units. ---
    // The units whose support role is not 0.
    virtual int32_t CountSupportUnits(ObjectList& units);
    // Units of support role 0 move from the list to the second one; the bar advances for each.
    virtual void TakeRoleZeroUnits(ObjectList& units, ObjectList& roleZero);
    // Drops all but infantry squads and level-1 headquarters.
    virtual void KeepSquadsAndCommanders(ObjectList& units);
    // Units not fixed in place are moved off the map until they are placed.
    virtual void ShiftOffMap(ObjectList& units);
    // A group of its own for the unit, centred on it, appended to groups.
    virtual void MakeSingleGroup(Unit* unit, ObjectList& groups);
    // Infantry on a building's floor may stand on its upper floor.
    virtual void SetBuildingHeights(Unit* unit);
    // A passenger of the planned side joins the group of its carrier.
    virtual void JoinCarrierGroup(Unit* unit);
    // Moves the source's units of one category (0..12) into the wings.
    virtual void DistributeToWings(ObjectList& source, PlanGroup** wings, int32_t wingCount,
                                   int32_t category);

    // --- Placing, garrisoning and gathering. ---
    // Rates each set-up cell's view toward the enemy (far percentage x 256 + near).
    virtual void BuildSetupSightMap(Array2D& sightMap);
    // Role first, then nearer to its nearest objective group.
    virtual void SortByRoleThenObjective(ObjectList& units);
    // True when the unit went into the garrison of a near objective group not yet held.
    virtual bool AssignToNearestGarrison(Unit* unit, int32_t supportCount);
    virtual void PlaceFortificationsOfType1(ObjectList& fortifications, Array2D& sightMap);
    virtual void PlaceFortifications(ObjectList& fortifications);
    // True when the unit was placed as support (a role-0 unit then goes to roleZero).
    virtual bool PlaceSupportUnit(Unit* unit, Array2D& sightMap, ObjectList& roleZero, bool freeSetup);
    // Each objective group marks whether the side's own set-up zone lies near it; the copy is then
    // ordered by that mark.
    virtual void RateObjectives();
    virtual void SortObjectivesByRank(ObjectList& objectives);
    virtual void FillGarrisons(ObjectList& pool, ObjectList& objectives, int32_t supportCount,
                               Array2D& sightMap);
    virtual void PlaceOtherUnit(Unit* unit, Array2D& sightMap);
    // Merges the nearest groups until one less than the objective groups remain.
    virtual void MergeGroups(ObjectList& groups);
    virtual void GatherSquadsToCommanders(ObjectList& units);
    virtual void GatherFormations();
    // Puts a platoon headquarters beside its men (or, without men, anywhere in its zone); true
    // when it moved into the group of its subordinates.
    virtual bool PlaceCommander(Unit* headquarters, Array2D& sightMap);

  protected:
    Battle& battle_;
};

// How many wings the side deploys in with this many objective groups; 2 to 5 and 7 or more draw.
int32_t DrawWingCount(int32_t objectiveGroups);

// The set-up of the planned side through the routines (the Battle's own step uses its own set).
void RunDeployment(Battle& battle, DeploymentRoutines& routines);

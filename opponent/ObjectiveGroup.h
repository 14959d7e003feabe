#pragma once
#include <cstdint>

#include "framework/PointerList.h"

class ObjectiveFlag;
class PlanGroup;
class Unit;

// A weighted cluster of the battle's objective points (the points themselves belong to the
// Battle). Rebuilt after loading, never saved.
class ObjectiveGroup : public ObjectList {
  public:
    ObjectiveGroup();
    ~ObjectiveGroup() override;

    // Clears the flags that hold for one turn; a group the planned side holds whole is claimed.
    virtual void ResetTurnFlags();
    // This turn's priority: 0 when claimed, else the weight, raised where the other side holds a
    // point and lowered where none is held against the side.
    virtual void ComputePriority();
    // Whether the side's garrison of the group (its plan group holding the group) has enough
    // of total units; garrison receives it (null for none), halfFull whether it has half.
    bool IsGarrisoned(int32_t total, PlanGroup** garrison, bool* halfFull);
    // Notes which of the planned side's own set-up zone codes lie within 10 cells of the centre.
    void MarkNearZones();
    // Empties the group and makes it the point's alone: centre on the point, an empty pair cache,
    // no flags.
    void Init(ObjectiveFlag* point);
    // Takes in the other group's points; the centre moves to their mean weighted by each point's
    // worth to the planned side, or to their plain mean when none is worth anything to it (a
    // weighted mean over nothing would put the centre in the map's corner).
    void Merge(ObjectiveGroup& other);
    // How much more the group weighs for lying in the enemy's half of a battle fought from edge to
    // edge: 1 at or short of the middle, up to 2 at the enemy's edge; 1 in an operation.
    float PositionFactor() const;
    // Straight-line distance from the centre to the point.
    float DistanceTo(float px, float py) const;
    // How far the unit stands from the group's centre.
    virtual float DistanceTo(Unit* unit);

    float centreX = 0.0f;
    float centreY = 0.0f;
    uint32_t flags = 0;
    float weight = 0.0f;
    float priority = 0.0f;
    // The groups' own second list, owned by the group: the pair cache of the merging search.
    PointerList* subList = nullptr;
    uint8_t claimed = 0;
    uint8_t targeted = 0;
    uint8_t fixed = 0;
    // 1 when one of the planned side's zone codes lies near; one byte per code, ascending.
    uint8_t nearZone = 0;
    uint8_t zoneNear[3] = {0, 0, 0};
};

// What the point is worth to the planned side.
float PlannedSideValue(const ObjectiveFlag& point);

// The merging search's step for one group: among groups from index from on, not fixed and at most
// 125 m away, the nearest closer than best becomes the pair (first the group, second the other).
// Distances are kept in the group's pair cache while the other group's point count stays.
void FindNearestPair(ObjectiveGroup& group, int32_t from, ObjectList& groups, float& best,
                     ObjectiveGroup** first, ObjectiveGroup** second);

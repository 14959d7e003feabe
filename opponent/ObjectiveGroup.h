#pragma once
#include <cstdint>

#include "framework/PointerList.h"

class Unit;

// A weighted cluster of the battle's objective points (the points themselves belong to the
// Battle). Rebuilt after loading, never saved.
class ObjectiveGroup : public ObjectList {
  public:
    ObjectiveGroup();
    ~ObjectiveGroup() override;

    // Clears the flags that hold for one turn (filled by the objective-upkeep work).
    virtual void ResetTurnFlags();
    // This turn's priority: 0 when claimed, else the weight by how the side stands (filled by
    // the objective-upkeep work).
    virtual void ComputePriority();
    // How far the unit is from the group's centre (filled by the objective-group work).
    virtual float DistanceTo(Unit* unit);

    float centreX = 0.0f;
    float centreY = 0.0f;
    uint32_t flags = 0;
    float weight = 0.0f;
    float priority = 0.0f;
    // The groups' own second list, owned by the group.
    PointerList* subList = nullptr;
};

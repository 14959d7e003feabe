#pragma once
#include <cstdint>

#include "framework/PointerList.h"

class Unit;

// One of a side's unit groups in the computer player's plan: the units (not owned), what the
// group is doing and where its centre lies. Kept by the Battle from turn to turn.
class PlanGroup : public ObjectList {
  public:
    PlanGroup();
    ~PlanGroup() override;

    // The kind's low 16 bits, the unit count, each unit as a unit reference. The centre is
    // recomputed on demand and not stored.
    void Write(FileStream& stream) override;

    // The group's orders for the turn; each unit moves the thinking window on once (filled by
    // the group-orders work).
    virtual void GiveOrders();
    // Leaves a garrison where the group holds an objective, appending the groups split off to
    // split (filled by the unit-group work).
    virtual void SplitGarrison(ObjectList& split);
    // Marks the objective group the group heads for as taken (filled by the unit-group work).
    virtual void MarkTarget();
    // Chooses an objective group among objectives and heads for it (kind 10005 + its index);
    // unless noMark, marks it taken (filled by the unit-group work).
    virtual void ChooseObjective(ObjectList& objectives, bool noMark);
    // The unit the group is measured by; null for none (filled by the unit-group work).
    virtual Unit* AnchorUnit();
    // The centre becomes the mean position of the units (filled by the unit-group work).
    virtual void UpdateCentre();

    int32_t kind = 0;
    float centreX = 0.0f;
    float centreY = 0.0f;
};

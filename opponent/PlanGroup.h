#pragma once
#include <cstdint>

#include "framework/PointerList.h"

class ObjectiveGroup;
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

    // The group's orders for the turn: which units move and which stay; each unit moves the
    // thinking window on once.
    virtual void GiveOrders();
    // A group heading for an objective its side has taken may stay there whole, or leave its
    // best-placed units as a garrison (a new group appended to split), or give the objective up
    // to a garrison already there.
    virtual void SplitGarrison(ObjectList& split);
    // Marks the objective group the group heads for as taken (fixed ones never are).
    virtual void MarkTarget();
    // Chooses the cheapest objective group among objectives (nearer, weightier, not yet aimed
    // at) and heads for it (kind 10005 + its index); unless noMark, marks it taken.
    virtual void ChooseObjective(ObjectList& objectives, bool noMark);
    // The unit the group is measured by: the first active one that cannot move, else the last;
    // null for an empty group.
    virtual Unit* AnchorUnit();
    // The unit's situation scores for the orders (secondary only when asked).
    virtual void AssessUnit(Unit& unit, float distance, float* primary, float* secondary);
    // Sends the unit on toward the objective; 1 when it got or kept a route. contact, when given,
    // tells of a contact on the way.
    virtual int32_t AdvanceUnit(Unit& unit, ObjectiveGroup& objective, uint8_t* contact);
    // The centre becomes the mean position of the units (left alone for an empty group).
    virtual void UpdateCentre();

    int32_t kind = 0;
    float centreX = 0.0f;
    float centreY = 0.0f;
};

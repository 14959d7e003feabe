#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ObjectList;
class Unit;

// What the scoring of one unit's candidates asks of the whole unit list again and again, worked
// out once for the pass: the units that are armoured and active (the victims an anti-tank team
// looks for) and, for any candidate, the units whose target it is. Each answer lists exactly the
// units the plain scan of the list would accept, in list order, so that everything summed or
// chosen over them comes out the same. It is only right while no unit changes its target, side,
// armour or activity: open one only around such a search. Passes nest; the innermost answers.
// With none open the scoring scans the list. Debug builds check every answer against the scan.
class ScoringPassUnits {
  public:
    explicit ScoringPassUnits(const ObjectList& units);
    ~ScoringPassUnits();
    ScoringPassUnits(const ScoringPassUnits&) = delete;
    ScoringPassUnits& operator=(const ScoringPassUnits&) = delete;

    // The open pass over this list, or null.
    static ScoringPassUnits* OpenFor(const ObjectList& units);

    // The units with IsArmored(0, 0) and IsActive().
    std::span<Unit* const> ArmouredActive();
    // The units whose target is the unit.
    std::span<Unit* const> FiringAt(const Unit& target);
    // The heights (GetElevation) of the ArmouredActive units, one for one, taken once for the
    // pass. Only while a sight line memo is open, under whose rule nothing moves and the map
    // does not change; empty while none is, and the caller asks each unit.
    std::span<const float> ArmouredHeights();

  private:
    const ObjectList& units_;
    ScoringPassUnits* outer_ = nullptr;
    bool armouredKnown_ = false;
    bool firingKnown_ = false;
    std::vector<Unit*> armoured_;
    // The still period the heights were taken in; 0 for none.
    uint64_t heightsPeriod_ = 0;
    std::vector<float> heights_;
    // The units firing at one target: shooters_[first, first + count), in list order.
    struct ShooterSlot {
        const Unit* target = nullptr;
        int32_t first = 0, count = 0;
    };
    // The slot of the target, or the empty slot where it would go.
    size_t SlotOf(const Unit* target) const;
    // Every unit with a target, grouped by target; the table of targets, a power of two long.
    std::vector<Unit*> shooters_;
    std::vector<ShooterSlot> shooterSlots_;
};

#include "opponent/ScoringPassUnits.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "framework/PointerList.h"
#include "units/Unit.h"
#include "units/sight/SightLineMemo.h"

namespace {

ScoringPassUnits* gOpenPass = nullptr;

Unit* UnitOf(const ObjectList& units, int32_t i)
{
    return static_cast<Unit*>(units.GetAt(i));
}

#ifndef NDEBUG
// The plain scan, for the debug check that nothing the pass leans on changed while it was open.
template <typename Accept>
bool SameAsScan(const ObjectList& units, std::span<Unit* const> answer, Accept accept)
{
    size_t k = 0;
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        if (!accept(*unit))
            continue;
        if (k == answer.size() || answer[k] != unit)
            return false;
        ++k;
    }
    return k == answer.size();
}
#endif

} // namespace

ScoringPassUnits::ScoringPassUnits(const ObjectList& units) : units_(units), outer_(gOpenPass)
{
    gOpenPass = this;
}

ScoringPassUnits::~ScoringPassUnits()
{
    gOpenPass = outer_;
}

ScoringPassUnits* ScoringPassUnits::OpenFor(const ObjectList& units)
{
    return gOpenPass && &gOpenPass->units_ == &units ? gOpenPass : nullptr;
}

std::span<Unit* const> ScoringPassUnits::ArmouredActive()
{
    if (!armouredKnown_) {
        armouredKnown_ = true;
        for (int32_t i = 0; i < units_.Count(); ++i) {
            Unit* unit = UnitOf(units_, i);
            if (unit->IsArmored(0, 0) && unit->IsActive())
                armoured_.push_back(unit);
        }
    }
    assert(SameAsScan(units_, armoured_, [](Unit& unit) { return unit.IsArmored(0, 0) && unit.IsActive(); }));
    return armoured_;
}

std::span<const float> ScoringPassUnits::ArmouredHeights()
{
    const uint64_t still = SightLineMemo::StillPeriod();
    if (still == 0)
        return {};
    const std::span<Unit* const> armoured = ArmouredActive();
    if (heightsPeriod_ != still) {
        heightsPeriod_ = still;
        heights_.clear();
        for (Unit* unit : armoured)
            heights_.push_back(unit->GetElevation());
    }
#ifndef NDEBUG
    for (size_t k = 0; k < armoured.size(); ++k)
        assert(heights_[k] == armoured[k]->GetElevation());
#endif
    return heights_;
}

size_t ScoringPassUnits::SlotOf(const Unit* target) const
{
    // Fibonacci hashing of the address (its low bits are the same for every unit), then the next
    // slot along until the target or an empty one: the table is never more than half full.
    const size_t mask = shooterSlots_.size() - 1;
    size_t slot = static_cast<size_t>((reinterpret_cast<uintptr_t>(target) >> 4) * 0x9E3779B97F4A7C15ull >>
                                      (64 - std::countr_zero(shooterSlots_.size()))) &
                  mask;
    while (shooterSlots_[slot].target && shooterSlots_[slot].target != target)
        slot = (slot + 1) & mask;
    return slot;
}

std::span<Unit* const> ScoringPassUnits::FiringAt(const Unit& target)
{
    if (!firingKnown_) {
        firingKnown_ = true;
        // Each shooter goes to its target's slot in a table keyed by the target's address, then
        // the slots' shooters are laid out one run a slot, each run filled in list order: every
        // run holds just the units the scan of the list accepts for its target, in the scan's
        // order, without sorting anything. The buffers are kept from pass to pass.
        static std::vector<int32_t> shooterAt, slotAt;
        shooterAt.clear();
        slotAt.clear();
        for (int32_t i = 0; i < units_.Count(); ++i)
            if (UnitOf(units_, i)->target)
                shooterAt.push_back(i);
        shooterSlots_.assign(std::bit_ceil(std::max<size_t>(16, 2 * shooterAt.size())), ShooterSlot{});
        for (const int32_t i : shooterAt) {
            const Unit* aimedAt = UnitOf(units_, i)->target;
            const size_t slot = SlotOf(aimedAt);
            shooterSlots_[slot].target = aimedAt;
            ++shooterSlots_[slot].count;
            slotAt.push_back(static_cast<int32_t>(slot));
        }
        int32_t next = 0;
        for (ShooterSlot& slot : shooterSlots_) {
            slot.first = next;
            next += slot.count;
            slot.count = 0;
        }
        shooters_.resize(shooterAt.size());
        for (size_t k = 0; k < shooterAt.size(); ++k) {
            ShooterSlot& slot = shooterSlots_[static_cast<size_t>(slotAt[k])];
            shooters_[static_cast<size_t>(slot.first + slot.count++)] = UnitOf(units_, shooterAt[k]);
        }
    }
    const ShooterSlot& slot = shooterSlots_[SlotOf(&target)];
    const std::span<Unit* const> answer =
        slot.target ? std::span<Unit* const>(shooters_.data() + slot.first, static_cast<size_t>(slot.count))
                    : std::span<Unit* const>();
    assert(SameAsScan(units_, answer, [&target](Unit& unit) { return unit.target == &target; }));
    return answer;
}

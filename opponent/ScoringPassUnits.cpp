#include "opponent/ScoringPassUnits.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <utility>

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

std::span<Unit* const> ScoringPassUnits::FiringAt(const Unit& target)
{
    if (!firingKnown_) {
        firingKnown_ = true;
        // Each shooter keyed by its target and its place in the list, so that sorting the keys
        // alone, with no unit read while sorting, puts the units firing at one target in list
        // order: the order a stable sort by target gives, as no two keys are equal. The keys'
        // buffer is kept from pass to pass.
        static std::vector<std::pair<const Unit*, int32_t>> keyed;
        keyed.clear();
        for (int32_t i = 0; i < units_.Count(); ++i)
            if (const Unit* target = UnitOf(units_, i)->target)
                keyed.emplace_back(target, i);
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            const std::less<const Unit*> less;
            return less(a.first, b.first) || (a.first == b.first && a.second < b.second);
        });
        targets_.reserve(keyed.size());
        shooters_.reserve(keyed.size());
        for (const auto& [target, i] : keyed) {
            shooters_.push_back(UnitOf(units_, i));
            targets_.push_back(target);
        }
    }
    const auto [first, last] =
        std::equal_range(targets_.begin(), targets_.end(), &target, std::less<const Unit*>());
    const std::span<Unit* const> answer(shooters_.data() + (first - targets_.begin()),
                                        static_cast<size_t>(last - first));
    assert(SameAsScan(units_, answer, [&target](Unit& unit) { return unit.target == &target; }));
    return answer;
}

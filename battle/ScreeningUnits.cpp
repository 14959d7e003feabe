#include "battle/ScreeningUnits.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "battle/BattleQueries.h"
#include "framework/PointerList.h"
#include "units/Unit.h"
#include "units/sight/SightLineMemo.h"

void ScreeningUnits::Scan(const PointerList& units, std::vector<UnitScreen>& out, float x1, float y1,
                          float x2, float y2)
{
    // A long line's box holds a good share of the list in no order a branch could follow, and
    // most units are not vehicles: each stretch of the list is first sifted by kind alone, then
    // what is left by state and box, both without branches, and only the units left after that
    // are measured against the line (its own test, the box again included).
    const float lowX = std::min(x1, x2) - kScreenBoxMargin, highX = std::max(x1, x2) + kScreenBoxMargin;
    const float lowY = std::min(y1, y2) - kScreenBoxMargin, highY = std::max(y1, y2) + kScreenBoxMargin;
    const ScreenLineTest line(x1, y1, x2, y2);
    constexpr int kStretch = 64;
    const Unit* vehicles[kStretch];
    const Unit* kept[kStretch];
    const int total = units.Count();
    for (int from = 0; from < total; from += kStretch) {
        const int to = std::min(total, from + kStretch);
        int found = 0;
        for (int i = from; i < to; ++i) {
            const auto* unit = static_cast<const Unit*>(units.GetAt(i));
            vehicles[found] = unit;
            found += unit->kind == Unit::kVehicle;
        }
        int count = 0;
        for (int k = 0; k < found; ++k) {
            const Unit* unit = vehicles[k];
            const bool screens = (unit->active != 0) & (unit->removed == 0);
            const bool outside = (unit->x < lowX) | (unit->x > highX) | (unit->y < lowY) | (unit->y > highY);
            kept[count] = unit;
            count += screens & !outside;
        }
        for (int k = 0; k < count; ++k) {
            const Unit* unit = kept[k];
            assert(UnitScreensSight(*unit));
            if (line.Near(unit->x, unit->y))
                out.push_back({unit->x, unit->y, ScreenRadius(*unit)});
        }
    }
}

void ScreeningUnits::Gather(const PointerList& units)
{
    // Collect's answers depend on nothing but the gathered units' values in their order (the grid
    // is made from them), so the same values to the bit give the same answers: the number and
    // the grid are kept then.
    static uint64_t generations = 0;
    fresh_.clear();
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<const Unit*>(units.GetAt(i));
        if (UnitScreensSight(*unit))
            fresh_.push_back({unit->x, unit->y, ScreenRadius(*unit)});
    }
    static_assert(sizeof(UnitScreen) == 3 * sizeof(float));
    const bool same = generation_ != 0 && list_ == &units && fresh_.size() == screens_.size() &&
                      (fresh_.empty() ||
                       std::memcmp(fresh_.data(), screens_.data(), fresh_.size() * sizeof(UnitScreen)) == 0);
    if (same)
        return;
    screens_.swap(fresh_);
    generation_ = ++generations;
    places_.clear();
    for (const UnitScreen& screen : screens_)
        places_.push_back({screen.x, screen.y});
    grid_.Build(places_);
}

void ScreeningUnits::GatherIfNew(const PointerList& units)
{
    const uint64_t still = SightLineMemo::StillPeriod();
    if (still != period_ || list_ != &units) {
        Gather(units);
        period_ = still;
        list_ = &units;
    }
}

uint64_t ScreeningUnits::Generation(const PointerList& units)
{
    if (SightLineMemo::StillPeriod() == 0)
        return 0;
    GatherIfNew(units);
    return generation_;
}

bool ScreeningUnits::VehiclesListed(const PointerList& units) const
{
    return vehiclesOf_ == &units && vehiclesStamp_ == units.Stamp() && vehiclesMade_ == Unit::UnitsMade();
}

void ScreeningUnits::ListVehicles(const PointerList& units)
{
    vehiclesOf_ = &units;
    vehiclesStamp_ = units.Stamp();
    vehiclesMade_ = Unit::UnitsMade();
    vehicles_.clear();
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<const Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kVehicle)
            vehicles_.push_back(unit);
    }
}

void ScreeningUnits::ScanVehicles(std::vector<UnitScreen>& out, float x1, float y1, float x2, float y2) const
{
    // As Scan, with the sift by kind done when the vehicles were listed.
    const ScreenLineTest line(x1, y1, x2, y2);
    constexpr size_t kStretch = 64;
    const Unit* kept[kStretch];
    const size_t total = vehicles_.size();
    for (size_t from = 0; from < total; from += kStretch) {
        const size_t to = std::min(total, from + kStretch);
        size_t count = 0;
        for (size_t k = from; k < to; ++k) {
            const Unit* unit = vehicles_[k];
            assert(unit->kind == Unit::kVehicle);
            const bool screens = (unit->active != 0) & (unit->removed == 0);
            kept[count] = unit;
            count += screens & line.InBox(unit->x, unit->y);
        }
        for (size_t k = 0; k < count; ++k) {
            const Unit* unit = kept[k];
            if (line.Near(unit->x, unit->y))
                out.push_back({unit->x, unit->y, ScreenRadius(*unit)});
        }
    }
}

void ScreeningUnits::Collect(const PointerList& units, std::vector<UnitScreen>& out, float x1, float y1,
                             float x2, float y2)
{
    [[maybe_unused]] const size_t first = out.size();
    const uint64_t still = SightLineMemo::StillPeriod();
    if (still == 0) {
        period_ = 0;
        if (!VehiclesListed(units))
            ListVehicles(units);
        ScanVehicles(out, x1, y1, x2, y2);
    } else {
        GatherIfNew(units);
        near_.clear();
        grid_.Near(x1, y1, x2, y2, kScreenLineDistance, kScreenBoxMargin, near_);
        const ScreenLineTest line(x1, y1, x2, y2);
        for (const int32_t k : near_) {
            const UnitScreen& screen = screens_[static_cast<size_t>(k)];
            if (line.Near(screen.x, screen.y))
                out.push_back(screen);
        }
    }
#ifndef NDEBUG
    // Units that moved or changed while a memo was open, or a unit's kind changed, would part
    // the two. The plain scan costs more than the answer it checks, so one call in eight is
    // checked: a parting lasts while the units stand as they are, over many lines.
    static uint32_t calls = 0;
    if ((++calls & 7) != 0)
        return;
    std::vector<UnitScreen> plain;
    Scan(units, plain, x1, y1, x2, y2);
    assert(plain.size() == out.size() - first);
    for (size_t i = 0; i < plain.size(); ++i)
        assert(plain[i].x == out[first + i].x && plain[i].y == out[first + i].y &&
               plain[i].radius == out[first + i].radius);
#endif
}

#include "battle/ScreeningUnits.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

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
            if (ScreensNearLine(unit->x, unit->y, x1, y1, x2, y2))
                out.push_back({unit->x, unit->y, ScreenRadius(*unit)});
        }
    }
}

void ScreeningUnits::Gather(const PointerList& units)
{
    screens_.clear();
    places_.clear();
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<const Unit*>(units.GetAt(i));
        if (UnitScreensSight(*unit)) {
            screens_.push_back({unit->x, unit->y, ScreenRadius(*unit)});
            places_.push_back({unit->x, unit->y});
        }
    }
    grid_.Build(places_);
}

void ScreeningUnits::Collect(const PointerList& units, std::vector<UnitScreen>& out, float x1, float y1,
                             float x2, float y2)
{
    const uint64_t still = SightLineMemo::StillPeriod();
    if (still == 0) {
        period_ = 0;
        Scan(units, out, x1, y1, x2, y2);
        return;
    }
    if (still != period_ || list_ != &units) {
        Gather(units);
        period_ = still;
        list_ = &units;
    }
    [[maybe_unused]] const size_t first = out.size();
    near_.clear();
    grid_.Near(x1, y1, x2, y2, kScreenLineDistance, kScreenBoxMargin, near_);
    for (const int32_t k : near_) {
        const UnitScreen& screen = screens_[static_cast<size_t>(k)];
        if (ScreensNearLine(screen.x, screen.y, x1, y1, x2, y2))
            out.push_back(screen);
    }
#ifndef NDEBUG
    // Units that moved or changed while a memo was open would part the two.
    std::vector<UnitScreen> plain;
    Scan(units, plain, x1, y1, x2, y2);
    assert(plain.size() == out.size() - first);
    for (size_t i = 0; i < plain.size(); ++i)
        assert(plain[i].x == out[first + i].x && plain[i].y == out[first + i].y &&
               plain[i].radius == out[first + i].radius);
#endif
}

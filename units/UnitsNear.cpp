#include "units/UnitsNear.h"

#include <cmath>

#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/UnitGrid.h"
#include "units/Unit.h"
#include "units/sight/SightLineMemo.h"

namespace {

// What the grid was last brought level with: while one still period lasts no unit moves, so a
// question about the same list on the same map needs no new comparison of every entry.
struct SyncedWith {
    const PointerList* units = nullptr;
    int32_t count = -1;
    float width = 0.0f, height = 0.0f;
    uint64_t stillPeriod = 0;
};

} // namespace

void FindUnitsNear(const PointerList& units, float x, float y, float reach, std::vector<int32_t>& out)
{
    // One grid for the whole program: the battle's list is the one asked about, and the grid
    // follows whatever list it is given.
    static UnitGrid grid;
    static SyncedWith synced;
    const Battlefield* map = Battlefield::Current();
    const float width = map ? map->WidthMetres() : 0.0f;
    const float height = map ? map->HeightMetres() : 0.0f;
    const uint64_t still = SightLineMemo::StillPeriod();
    // Outside a still period units move between questions, and bringing the grid level compares
    // every unit's place, which costs more than testing every place here.
    if (still == 0) {
        out.clear();
        for (int32_t i = 0; i < units.Count(); ++i) {
            const auto* unit = static_cast<const Unit*>(units.GetAt(i));
            if (std::fabs(unit->x - x) <= reach && std::fabs(unit->y - y) <= reach)
                out.push_back(i);
        }
        return;
    }
    const bool level = synced.stillPeriod == still && synced.units == &units &&
                       synced.count == units.Count() && synced.width == width && synced.height == height;
    if (!level) {
        grid.Sync(units.Count(), width, height, [&units](int32_t i) {
            const auto* unit = static_cast<const Unit*>(units.GetAt(i));
            return UnitGrid::Place{unit, unit->x, unit->y};
        });
        synced = {&units, units.Count(), width, height, still};
    }
    grid.Near(x, y, reach, out);
}

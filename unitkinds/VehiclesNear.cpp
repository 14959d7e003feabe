#include "unitkinds/VehiclesNear.h"

#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/UnitGrid.h"
#include "unitkinds/VehicleUnit.h"

namespace {

// The list's vehicles by index, in list order. A unit's class is fixed when it is made, so they
// are listed again only when the list's stamp moves (its items changed) or a unit is made, which
// may stand at the address of a deleted one of another class.
struct ListedVehicles {
    const PointerList* units = nullptr;
    uint64_t stamp = 0;
    uint64_t made = 0;
    std::vector<int32_t> index;
};

} // namespace

void FindVehiclesNear(const PointerList& units, float x, float y, float reach, std::vector<int32_t>& out)
{
    static ListedVehicles listed;
    static UnitGrid grid;
    static std::vector<int32_t> near;
    if (listed.units != &units || listed.stamp != units.Stamp() || listed.made != Unit::UnitsMade()) {
        listed.units = &units;
        listed.stamp = units.Stamp();
        listed.made = Unit::UnitsMade();
        listed.index.clear();
        for (int32_t i = 0; i < units.Count(); ++i)
            if (dynamic_cast<const VehicleUnit*>(static_cast<const Unit*>(units.GetAt(i))))
                listed.index.push_back(i);
    }
    const Battlefield* map = Battlefield::Current();
    const float width = map ? map->WidthMetres() : 0.0f;
    const float height = map ? map->HeightMetres() : 0.0f;
    // The grid compares each vehicle's unit and place with what it holds, so it is never stale
    // however the vehicles moved; its entries are the listed vehicles in order.
    const std::vector<int32_t>& index = listed.index;
    grid.Sync(static_cast<int32_t>(index.size()), width, height, [&units](int32_t k) {
        const auto* unit = static_cast<const Unit*>(units.GetAt(listed.index[static_cast<size_t>(k)]));
        return UnitGrid::Place{unit, unit->x, unit->y};
    });
    near.clear();
    grid.Near(x, y, reach, near);
    for (const int32_t k : near)
        out.push_back(index[static_cast<size_t>(k)]);
}

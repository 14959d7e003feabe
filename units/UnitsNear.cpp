#include "units/UnitsNear.h"

#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/UnitGrid.h"
#include "units/Unit.h"

void FindUnitsNear(const PointerList& units, float x, float y, float reach, std::vector<int32_t>& out)
{
    // One grid for the whole program: the battle's list is the one asked about, and the grid
    // follows whatever list it is given.
    static UnitGrid grid;
    const Battlefield* map = Battlefield::Current();
    grid.Sync(units.Count(), map ? map->WidthMetres() : 0.0f, map ? map->HeightMetres() : 0.0f,
              [&units](int32_t i) {
                  const auto* unit = static_cast<const Unit*>(units.GetAt(i));
                  return UnitGrid::Place{unit, unit->x, unit->y};
              });
    grid.Near(x, y, reach, out);
}

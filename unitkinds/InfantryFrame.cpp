// The infantry's part in each drawn frame: a squad seen in a building marks it, so that the
// building is drawn opened up (upstairs) or as taken (ground floor) around it.
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"

namespace {

bool IsBuildingOrRuin(int32_t t)
{
    return (t >= 45 && t <= 50) || t == 26;
}

} // namespace

void InfantryUnit::MarkStructureForDrawing()
{
    if (!gBattle || !IsActive() || GetVisibleStatus(false) < 1)
        return;
    Battlefield* map = gBattle->GetBattlefield();
    if (!map)
        return;
    float ax = x, ay = y, az = 0.0f;
    GetApparentPosition(&ax, &ay, &az);
    if (IsBuildingOrRuin(map->TerrainAt(ax, ay)))
        map->MarkStructureOccupiedAt(ax, ay, heightAboveGround == 1.0f);
}

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/PString.h"
#include "map/Battlefield.h"
#include "units/Unit.h"
#include "units/movement/TerrainDescription.h"

namespace {

bool IsBridge(int32_t type)
{
    return type >= 51 && type <= 54;
}

bool IsBridgeOrPiece(int32_t type)
{
    return type >= 51 && type <= 61;
}

// What lies under a bridge: the road it crosses, or water that freezes in the cold seasons.
int32_t UnderBridge(int32_t bridgeType)
{
    if (bridgeType == 54)
        return 14;
    const Scenario* scenario = gBattle ? static_cast<Scenario*>(gBattle) : static_cast<Scenario*>(gOperation);
    return scenario && scenario->Environment() >= 4 ? 40 : 37;
}

} // namespace

int32_t Unit::GetTerrainType() const
{
    const Battlefield* map = Battlefield::Current();
    const int32_t type = map ? map->TerrainAt(x, y) : 0;
    if (heightAboveGround < 0.0f && type >= 51 && type <= 55)
        return UnderBridge(type);
    return type;
}

int32_t Unit::EffectiveBuildingTerrain(int32_t type) const
{
    if (!IsBridge(type))
        return type;
    if (heightAboveGround >= 0.0f && IsBridgeOrPiece(GetTerrainType()))
        return type;
    return UnderBridge(type);
}

float Unit::BridgeTransitionFactor(float value, int32_t nextType, float* outFlag) const
{
    // The map's own type: under a bridge the unit's effective type would hide the bridge.
    const Battlefield* ground = Battlefield::Current();
    const int32_t here = ground ? ground->TerrainAt(x, y) : 0;
    if (IsBridge(here)) {
        if (heightAboveGround < 0.0f) {
            if (IsBridgeOrPiece(nextType))
                return nextType >= 56 && nextType <= 58 ? 0.0f : value;
            if (outFlag)
                *outFlag = 0.0f;
            return value;
        }
        return IsBridgeOrPiece(nextType) ? value : 0.0f;
    }
    if (here >= 56 && here <= 58)
        return value;
    if (IsBridge(nextType)) {
        const Battlefield* map = Battlefield::Current();
        if (waypointCount > 0 && map && IsBridge(map->TerrainAt(waypoints[0].x, waypoints[0].y)))
            return 0.0f;
        if (outFlag)
            *outFlag = -1.0f;
    }
    return value;
}

void Unit::TerrainDescriptionText(PString& text, int32_t* icon) const
{
    ::TerrainDescriptionText(text, GetTerrainType(), x, y, heightAboveGround == 1.0f, icon);
}

void Unit::TerrainDescriptionAtPoint(PString& text, float px, float py, int32_t* icon)
{
    float freeX = px, freeY = py;
    if (FindObstacleAtPoint(px, py, &freeX, &freeY)) {
        px = freeX;
        py = freeY;
    }
    const Battlefield* map = Battlefield::Current();
    ::TerrainDescriptionText(text, map ? map->TerrainAt(px, py) : 0, px, py, false, icon);
}

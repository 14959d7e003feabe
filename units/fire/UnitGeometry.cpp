// Where a unit aims and what stands in its way on the map.
#include <algorithm>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapItemLookup.h"
#include "map/UnitNearPoint.h"
#include "units/Unit.h"
#include "units/weapons/WeaponRounds.h"

namespace {
bool CanHoldObstacle(int32_t type)
{
    return type >= 8 && type <= 12;
}

constexpr int32_t kRoadblock = 0;
constexpr int32_t kBarbedWire = 2;
constexpr float kObstacleReach = 50.0f;
constexpr int kFreePointSearch = 100;
} // namespace

bool Unit::GetTargetPosition(float* outX, float* outY, float* outHeight)
{
    if (target) {
        *outX = target->x;
        *outY = target->y;
        if (outHeight)
            *outHeight = target->GetElevation();
        return true;
    }
    if (areaTarget) {
        *outX = areaX;
        *outY = areaY;
        if (outHeight) {
            const Battlefield* map = Battlefield::Current();
            *outHeight = map ? static_cast<float>(map->SurfaceHeight(areaX, areaY)) : 0.0f;
        }
        return true;
    }
    return false;
}

RootObject* Unit::FindObstacleAtPoint(float px, float py, float* freeX, float* freeY)
{
    const Battlefield* map = Battlefield::Current();
    if (!map)
        return nullptr;
    const int32_t type = map->TerrainAt(px, py);
    if (!CanHoldObstacle(type))
        return nullptr;

    RootObject* obstacle = nullptr;
    if (type == 8) {
        GroundMark* item = FindMapItemNear(map->GroundMarks(), px, py);
        if (item && item->ownerSide != side && !item->revealed)
            obstacle = item;
    } else if (gBattle) {
        Unit* nearest = nullptr;
        float best = kObstacleReach;
        ObjectList& units = gBattle->UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->kind != kFortification ||
                (unit->typeIndex != kRoadblock && unit->typeIndex != kBarbedWire))
                continue;
            const float distance = unit->DistanceToGroundPoint(px, py);
            if (distance < best) {
                best = distance;
                nearest = unit;
            }
        }
        // A roadblock or wire hides from the enemy until he has spotted it (its spotted level is
        // how far the enemy has made it out); its own side always knows where it stands.
        if (nearest && nearest->side != side && nearest->spottedLevel == 0)
            obstacle = nearest;
    }
    if (!obstacle)
        return nullptr;

    const float offsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int d = 1; d < kFreePointSearch; ++d)
        for (const auto& offset : offsets) {
            const float tx = px + offset[0] * static_cast<float>(d);
            const float ty = py + offset[1] * static_cast<float>(d);
            *freeX = tx;
            *freeY = ty;
            if (!CanHoldObstacle(map->TerrainAt(tx, ty)))
                return obstacle;
        }
    return obstacle;
}

float Unit::AgeFactorForDate(int32_t date, const uint8_t* table) const
{
    return DateTableFactor(DateOffsetClass(date, table));
}

bool Unit::IsInSetupZone() const
{
    return FindUnitNearPoint(x, y, side.Other());
}

float Unit::AimingFactor(float distance, float closingSpeed)
{
    if (closingSpeed <= 0.0f)
        return 1.0f;
    // The sight's sweep in degrees a second: a gunner follows some 10 degrees a second at the
    // cost of the whole aim time again.
    const float sweep = closingSpeed / std::max(distance, 10.0f) * 57.2958f;
    return std::min(1.0f + sweep / 10.0f, 3.0f);
}

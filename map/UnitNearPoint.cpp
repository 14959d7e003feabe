#include "map/UnitNearPoint.h"

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "units/Unit.h"

namespace {
constexpr int32_t kZoneMarker = 3;
constexpr float kMarkerReach = 20.0f;
} // namespace

bool FindUnitNearPoint(float x, float y, bool side)
{
    if (!gBattle)
        return false;
    const uint8_t sideByte = side ? 1 : 0;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kFortification && unit->typeIndex == kZoneMarker && unit->side == sideByte &&
            unit->DistanceToGroundPoint(x, y) <= kMarkerReach)
            return true;
    }
    return false;
}

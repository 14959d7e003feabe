#include "map/UnitNearPoint.h"

#include <vector>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "units/Unit.h"
#include "units/sight/SightLineMemo.h"

namespace {
constexpr int32_t kZoneMarker = 3;
constexpr float kMarkerReach = 20.0f;

bool IsZoneMarkerOf(const Unit& unit, SideByte sideByte)
{
    return unit.kind == Unit::kFortification && unit.typeIndex == kZoneMarker && unit.side == sideByte;
}

// The zone markers of each side in list order, gathered once while one still period lasts: no
// unit moves or changes then, and scoring asks this of every candidate it weighs.
struct KeptMarkers {
    const ObjectList* units = nullptr;
    int32_t count = -1;
    uint64_t stillPeriod = 0;
    PerSideByte<std::vector<const Unit*>> bySide;
};

const std::vector<const Unit*>* MarkersWhileStill(ObjectList& units, SideByte sideByte)
{
    const uint64_t still = SightLineMemo::StillPeriod();
    if (still == 0)
        return nullptr;
    static KeptMarkers kept;
    if (kept.stillPeriod != still || kept.units != &units || kept.count != units.Count()) {
        kept.units = &units;
        kept.count = units.Count();
        kept.stillPeriod = still;
        for (auto& markers : kept.bySide.values)
            markers.clear();
        for (int i = 0; i < units.Count(); ++i) {
            const auto* unit = static_cast<Unit*>(units.GetAt(i));
            for (const SideByte s : {kAlliedByte, kAxisByte})
                if (IsZoneMarkerOf(*unit, s))
                    kept.bySide[s].push_back(unit);
        }
    }
    return &kept.bySide[sideByte];
}

} // namespace

bool FindUnitNearPoint(float x, float y, SideByte sideByte)
{
    if (!gBattle)
        return false;
    ObjectList& units = gBattle->UnitList();
    if (const std::vector<const Unit*>* markers = MarkersWhileStill(units, sideByte)) {
        for (const Unit* unit : *markers)
            if (unit->DistanceToGroundPoint(x, y) <= kMarkerReach)
                return true;
        return false;
    }
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (IsZoneMarkerOf(*unit, sideByte) && unit->DistanceToGroundPoint(x, y) <= kMarkerReach)
            return true;
    }
    return false;
}

#include "battle/Battle.h"

#include "framework/PointerList.h"
#include "units/Unit.h"

void Battle::ValidateSelection()
{
    if (selectedUnit && selectedUnit->GetVisibleStatus(false) == 0)
        SelectUnit(nullptr);
}

void Battle::UpdateAllUnits()
{
    ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i)
        static_cast<Unit*>(units.GetAt(i))->UpdateCommandLink();
    gUnitPanelRedraw = true;
}

Unit* Battle::FindUnitAtPoint(float px, float py, int32_t key) const
{
    constexpr float kReach = 2.0f;
    ObjectList& units = UnitList();
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (!unit->present || unit->removed || unit->kind > Unit::kVehicle)
            continue;
        if (key == 1 && unit->kind != Unit::kVehicle)
            continue;
        const float dx = unit->x - px;
        const float dy = unit->y - py;
        if (dx * dx + dy * dy <= kReach * kReach)
            return unit;
    }
    return nullptr;
}

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "units/Unit.h"

void Battle::UpdateAllUnits()
{
    ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i)
        static_cast<Unit*>(units.GetAt(i))->UpdateCommandLink();
    gUnitPanelRedraw = true;
}

#include "battle/Battle.h"
#include "units/Unit.h"

void Battle::ValidateSelection()
{
    if (selectedUnit && selectedUnit->GetVisibleStatus(false) == 0)
        SelectUnit(nullptr);
}

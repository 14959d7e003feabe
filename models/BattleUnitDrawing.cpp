// The battle's part of the units pass of the 3-D view: every unit, in list order.
#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "models/UnitDrawing.h"
#include "units/Unit.h"

void Battle::DrawUnits(float sizeFactor, float exponentA, float exponentB)
{
    unitDrawValues[0] = sizeFactor;
    unitDrawValues[1] = exponentA;
    unitDrawValues[2] = exponentB;
    ObjectList& units = UnitList();
    for (int32_t i = 0; i < units.Count(); ++i)
        DrawUnitInView(static_cast<Unit*>(units.GetAt(i)), unitDrawValues[0], unitDrawValues[1],
                       unitDrawValues[2]);
}

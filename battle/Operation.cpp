#include "battle/Operation.h"

#include "framework/PointerList.h"
#include "units/Unit.h"

Operation* gOperation = nullptr;

Operation::~Operation()
{
    if (gOperation == this)
        gOperation = nullptr;
}

void Operation::TakeArrivingUnits(const std::vector<Unit*>& units)
{
    for (Unit* unit : units)
        UnitList().Append(unit);
}

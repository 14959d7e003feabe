// Must not compile: a unit's side is its side byte, not a side number.
#include "units/SideTypes.h"
#include "units/Unit.h"

bool IsAxisUnit(const Unit& unit)
{
    return unit.side == kAxisSide;
}

int main()
{
    return 0;
}

// Must not compile: the battle keeps each side's fire counter by side number; a unit's side byte
// reaches it only through the conversion.
#include "battle/Battle.h"
#include "units/SideTypes.h"
#include "units/Unit.h"

void CountRound(Battle& battle, const Unit& unit)
{
    battle.fireCounter[unit.side] += 3000;
}

int main()
{
    return 0;
}

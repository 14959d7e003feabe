// Must not compile: the battle keeps whether each side has units by side number, not by side byte.
#include "battle/Battle.h"
#include "units/SideTypes.h"

int main()
{
    Battle battle;
    return battle.sideHasUnits[kAxisByte];
}

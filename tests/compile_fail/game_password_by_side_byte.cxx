// Must not compile: the game keeps each side's password by side number; a unit's side byte asks
// for it only through the conversion.
#include "shell/Game.h"
#include "units/SideTypes.h"
#include "units/Unit.h"

bool SideHasPassword(const Game& game, const Unit& unit)
{
    return game.HasPasswordMark(unit.side);
}

int main()
{
    return 0;
}

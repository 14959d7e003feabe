// Compiles: each per-side table is read through the numbering it is kept by, and a unit's side
// byte meets a side number only through the one conversion.
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "shell/Game.h"
#include "units/SideTypes.h"
#include "units/Unit.h"

bool HasUnitsOnItsSide(const Battle& battle, const Unit& unit)
{
    return SideNumberOf(unit.side) == kAxisSide ? battle.sideHasUnits[kAxisSide] != 0
                                                : battle.sideHasUnits[SideNumberOf(unit.side)] != 0;
}

void CountRound(Battle& battle, const Unit& unit)
{
    battle.fireCounter[SideNumberOf(unit.side)] += 3000;
}

bool SideHasPassword(const Game& game, const Unit& unit)
{
    return game.HasPasswordMark(SideNumberOf(unit.side));
}

bool SideHasFinished(const Battle& battle, const Unit& unit)
{
    return battle.sideState[SideNumberOf(unit.side)] == 2;
}

int main()
{
    Operation operation;
    const SideByte axis(1);
    const bool same = SideNumberOf(axis) == kAxisSide && SideByteOf(kAxisSide) == axis;
    return operation.supplyLevel[axis] + (same ? 0 : 1);
}

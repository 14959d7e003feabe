// Compiles: each per-side table is read through the numbering it is kept by, and a unit's side
// byte meets a side number only through the one conversion.
#include "battle/Operation.h"
#include "units/SideTypes.h"

int main()
{
    Operation operation;
    const SideByte axis(1);
    const bool same = SideNumberOf(axis) == kAxisSide && SideByteOf(kAxisSide) == axis;
    return operation.supplyLevel[axis] + (same ? 0 : 1);
}

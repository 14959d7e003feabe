// Must not compile: the operation keeps its supply levels by side byte, not by side number.
#include "battle/Operation.h"
#include "units/SideTypes.h"

int main()
{
    Operation operation;
    return operation.supplyLevel[kAxisSide];
}

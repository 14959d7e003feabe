// Must not compile: a side byte is not a side number.
#include "units/SideTypes.h"

int main()
{
    const SideByte byte(1);
    return byte == kAxisSide ? 0 : 1;
}

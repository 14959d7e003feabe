// Must not compile: a side byte does not come from a plain integer unasked.
#include "units/SideTypes.h"

int main()
{
    SideByte byte = 1;
    return byte.Raw();
}

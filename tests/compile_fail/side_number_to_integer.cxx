// Must not compile: a side number does not turn into a plain integer unasked.
#include "units/SideTypes.h"

int main()
{
    int number = kAlliedSide;
    return number;
}

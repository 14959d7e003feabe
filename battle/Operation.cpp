#include "battle/Operation.h"

Operation* gOperation = nullptr;

Operation::~Operation()
{
    if (gOperation == this)
        gOperation = nullptr;
}

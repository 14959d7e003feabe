#include "battle/Scenario.h"

#include "map/Battlefield.h"

Scenario::~Scenario()
{
    DeleteAndNull(battlefield_);
}

void Scenario::SetBattlefield(Battlefield* battlefield)
{
    if (battlefield_ != battlefield)
        DeleteAndNull(battlefield_);
    battlefield_ = battlefield;
}

#include "units/orders/FloorQuestion.h"

#include "map/Battlefield.h"

namespace {
Unit* gPendingUnit = nullptr;
} // namespace

void FloorQuestion::Ask(Unit* unit)
{
    gPendingUnit = unit;
    // Without a battle view on the screen the question stays pending until it is answered.
    Battlefield* map = Battlefield::Current();
    if (map && map->ViewPane())
        map->OpenTwoChoiceMenu(unit);
}

Unit* FloorQuestion::Pending()
{
    return gPendingUnit;
}

void FloorQuestion::Close()
{
    gPendingUnit = nullptr;
}

void FloorQuestion::Forget(const Unit* unit)
{
    if (gPendingUnit != unit || !unit)
        return;
    gPendingUnit = nullptr;
    // The menu may stay on the screen a moment longer; its answer then goes to no one.
    if (Battlefield* map = Battlefield::Current())
        map->ForgetMenuSubject(unit);
}

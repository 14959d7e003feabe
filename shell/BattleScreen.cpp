#include "shell/BattleScreen.h"

namespace {
Unit* gFloorChoiceUnit = nullptr;
} // namespace

void BattleScreen::OpenTwoChoiceMenu(Unit* unit)
{
    gFloorChoiceUnit = unit;
}

Unit* BattleScreen::FloorChoiceUnit()
{
    return gFloorChoiceUnit;
}

void BattleScreen::CloseTwoChoiceMenu()
{
    gFloorChoiceUnit = nullptr;
}

void BattleScreen::ForgetUnit(const Unit* unit)
{
    if (gFloorChoiceUnit == unit)
        gFloorChoiceUnit = nullptr;
}

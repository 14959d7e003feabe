#include "shell/BattleScreen.h"

#include "units/orders/FloorQuestion.h"

void BattleScreen::OpenTwoChoiceMenu(Unit* unit)
{
    FloorQuestion::Ask(unit);
}

Unit* BattleScreen::FloorChoiceUnit()
{
    return FloorQuestion::Pending();
}

void BattleScreen::CloseTwoChoiceMenu()
{
    FloorQuestion::Close();
}

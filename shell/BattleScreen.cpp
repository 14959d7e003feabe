#include "shell/BattleScreen.h"

#include "map/Battlefield.h"
#include "shell/BattleViewPane.h"
#include "units/orders/FloorQuestion.h"

namespace {
BattleScreen::TextListener gTextListener = nullptr;
void* gTextListenerContext = nullptr;
} // namespace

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

void BattleScreen::ForgetUnit(const Unit* unit)
{
    FloorQuestion::Forget(unit);
}

void BattleScreen::DrawShadowedText(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font,
                                    uint8_t r, uint8_t g, uint8_t b, uint8_t shadowR, uint8_t shadowG,
                                    uint8_t shadowB)
{
    if (gTextListener)
        gTextListener(text, x, y, r, g, b, gTextListenerContext);
    Battlefield* map = Battlefield::Current();
    if (BattleViewPane* pane = map ? map->GetBattleView() : nullptr)
        pane->DrawTextShadowed(text, x, y, align, font, r, g, b, shadowR, shadowG, shadowB, true);
}

void BattleScreen::SetTextListener(TextListener listener, void* context)
{
    gTextListener = listener;
    gTextListenerContext = context;
}

#include "shell/BattleScreen.h"

#include "map/Battlefield.h"
#include "shell/BattlePopupMenu.h"
#include "shell/BattleViewPane.h"

namespace {
Unit* gFloorChoiceUnit = nullptr;
BattleScreen::TextListener gTextListener = nullptr;
void* gTextListenerContext = nullptr;
} // namespace

void BattleScreen::OpenTwoChoiceMenu(Unit* unit)
{
    gFloorChoiceUnit = unit;
    // Without a battle view on the screen the question stays pending until it is answered.
    Battlefield* map = Battlefield::Current();
    if (map && map->ViewPane())
        map->OpenTwoChoiceMenu(unit);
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
    if (gFloorChoiceUnit != unit || !unit)
        return;
    gFloorChoiceUnit = nullptr;
    // The menu may stay on the screen a moment longer; its answer then goes to no one.
    Battlefield* map = Battlefield::Current();
    if (auto* menu = map ? dynamic_cast<TwoChoiceMenu*>(map->OpenMenu()) : nullptr;
        menu && menu->subject == unit)
        menu->subject = nullptr;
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

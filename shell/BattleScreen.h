#pragma once
#include <cstdint>

class PString;
class Unit;

// The battle screen: the battlefield view with its panels and the in-battle menus.
class BattleScreen {
  public:
    // Asks on which floor of a building the unit goes: the battle view's two-choice menu opens
    // for it, and the question is pending until the menu is answered.
    static void OpenTwoChoiceMenu(Unit* unit);
    // The unit whose floor is being asked, or null.
    static Unit* FloorChoiceUnit();
    // Drops the question (answered, or its unit gone).
    static void CloseTwoChoiceMenu();
    // A unit that is deleted takes its open question with it.
    static void ForgetUnit(const Unit* unit);
    // Text in the battle view pane at (x, baseline y), its shadow first at one and two pixels right
    // and down; alignment 0 centres it on x. Colours are 8-bit.
    static void DrawShadowedText(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font,
                                 uint8_t r, uint8_t g, uint8_t b, uint8_t shadowR, uint8_t shadowG,
                                 uint8_t shadowB);
    // Told of every such text as it is drawn (one listener; null for none).
    using TextListener = void (*)(const PString& text, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b,
                                  void* context);
    static void SetTextListener(TextListener listener, void* context);
};

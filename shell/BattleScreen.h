#pragma once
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
};

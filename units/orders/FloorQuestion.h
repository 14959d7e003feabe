#pragma once

class Unit;

// An unarmed unit sent into a building whose two floors are both free asks the player which floor
// it takes. The question stays pending until it is answered, or until its unit goes.
class FloorQuestion {
  public:
    // Asks about the unit; a battle view on the screen opens its two-choice menu for it.
    static void Ask(Unit* unit);
    // The unit whose floor is being asked, or null.
    static Unit* Pending();
    // Drops the question (answered).
    static void Close();
    // A unit that is deleted takes its open question with it.
    static void Forget(const Unit* unit);
};

#pragma once

class Unit;

// The computer opponent's plan of the unit's side forgets the unit (a half of a split squad that
// has merged into the other). Filled by the computer turn driver and its saved plan; until then
// there is no plan to forget it from.
void RemoveUnitFromSideList(Unit* unit);

#pragma once

class Unit;

// The computer opponent's plan of the unit's side forgets the unit (a half of a split squad that
// has merged into the other).
void RemoveUnitFromSideList(Unit* unit);

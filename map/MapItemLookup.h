#pragma once
#include <cstdint>

class GroundMark;
class PointerList;

// While set, a lookup passes over hidden marks that the local player does not own.
extern uint8_t gMapItemLookupOwnSide;

// The first mark of the list, in list order, whose square of half-side radius holds (x, y);
// null when none does. On a hit the current map's last-item flag takes the mark's hidden flag.
GroundMark* FindMapItemNear(PointerList* list, float x, float y);

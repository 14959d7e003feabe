#pragma once
#include <cstdint>

// Small lookups and draws shared by the battle report, the unit lists and the unit kinds.

// The row (0..17) of the first order type with the order code; 4 when none has it.
int32_t FindOrderTypeIndex(int32_t orderCode);

// The order-type row whose line styles draw an order of the row: a vehicle's plain move is its
// fast move, and is drawn as one.
int32_t PathOrderType(int32_t orderType, bool vehicle);

// Marks a member of a repeating cycle of the given length: 3 the first, 0 the second, 2 the last
// (cycles of five or more), 1 the others and any member of an empty cycle.
int32_t CyclePhaseCode(int32_t index, int32_t length, int32_t offset);

// A small count 0..2 from the shared generator; a higher limit keeps the first draw more often,
// a bonus widens the draw now and then.
int32_t RollSmallCount(int32_t limit, int32_t bonus);

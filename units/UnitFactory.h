#pragma once
#include <cstdint>

class FileStream;
class Unit;

// Makes a new, empty unit of one kind.
using UnitMaker = Unit* (*)();

// Each unit kind names its maker here at start-up; kinds 0..3. Setting null removes it.
void RegisterUnitKind(int32_t kind, UnitMaker maker);

// A new, empty unit of the kind (0..3); null for a kind that has no maker.
Unit* MakeUnitOfKind(int32_t kind);

// Sets a new unit of one kind up from its type row with a force, a quality and the kind's own
// value; each kind names its own beside its maker. No kind keeps the value: no rule of play reads
// it and every unit made in play is given 0. Setting null removes it.
using UnitSetUp = void (*)(Unit* unit, int32_t type, int32_t forceIndex, int32_t quality, int32_t kindValue);
void RegisterUnitSetUp(int32_t kind, UnitSetUp setUp);

// A new unit of kind 1 (vehicle), 2 (fortification) or any other (infantry) set up from its type
// at (0, 0) facing 0; infantry below full strength start with the missing men as casualties,
// give or take one. Null when the kind has no maker. The caller adds it to the battle's lists.
Unit* CreateAndInitialiseUnit(int32_t kind, int32_t type, int32_t forceIndex, int32_t quality,
                              int32_t infantryValue, int32_t strengthPercent);

// Reads a kind byte and has a new unit of that kind read itself from the stream. Null, with the
// stream's error set, for a kind byte outside 0..3 or a kind that has no maker: the stream is
// out of step from there on and the load must fail.
Unit* CreateUnitOfKind(FileStream& stream);

// Writes the 16-bit id of the unit (0 for none or a unit found in no list).
void WriteUnitRef(FileStream& stream, const Unit* unit);
// The 16-bit id of a unit: its place in the battle's list, or in a side's group; 0 for none.
int32_t UnitRefOf(const Unit* unit);
// Reads a stored id, taken signed: the id itself, or (resolve) the unit that the current battle
// finds for it.
int32_t ReadUnitRef(FileStream& stream);
Unit* ReadUnitRefResolved(FileStream& stream);

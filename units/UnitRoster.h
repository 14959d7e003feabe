#pragma once
#include <cstdint>

// Leader names already given, per nation code 0..8; the naming code marks and reads them.
constexpr int kNameMarkNations = 9;
constexpr int kNameMarksPerNation = 1302;
extern uint8_t gUsedNameMarks[kNameMarkNations][kNameMarksPerNation];

// Starts numbering afresh; full also clears both sides' counters and the used names.
void ResetUnitRoster(bool full);

#pragma once
#include <cstdint>

// What a nation's army could do at a date: how fast its artillery answered, its command habits
// and the figure set its soldiers are drawn with. Nation codes outside 0..8 take the defaults.

// 0 (slowest) to 2 (quickest) artillery response for the nation at the date.
int32_t NationDateRow(int32_t nation, int32_t date);

// Seconds an off-map weapon takes to answer a call: the nation's response time for the
// weapon's delay column, plus two minutes of base unless withoutBase.
float WeaponDateFactor(int32_t nation, int32_t weapon, bool withoutBase);

// Whether the nation's command delays shorten (radio-equipped command at the current date).
bool NationHasFeature(int32_t nation);

// The soldier figure set (1..7) of the nation.
int32_t NationFigureGroup(int32_t nation);

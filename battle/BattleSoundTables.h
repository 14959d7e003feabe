#pragma once
#include <cstdint>

// The sharing group of a battle sound's code: codes that sound alike compete for voices.
int32_t SoundKindGroup(int32_t code);
// How many voices a group may take of the replay's budget at once: 0, 1 or 2.
int32_t SoundGroupPriority(int32_t group);
// How far a sound of the code carries, metres.
float SoundRangeForCode(int32_t code);

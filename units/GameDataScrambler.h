#pragma once
#include <cstddef>
#include <cstdint>

// The game-data block is kept scrambled in the program. Each 4-byte group is shuffled and mixed
// with a running key that the CRC-32 step carries from one group to the next over the shuffled
// bytes, so one changed stored bit changes every later group. Scrambling is the exact inverse.
inline constexpr uint32_t kGameDataKey = 0x5A3C96E1u;

// Both work in place over whole groups; a trailing partial group is left as it is.
void DescrambleGameData(uint8_t* block, size_t size, uint32_t key = kGameDataKey);
void ScrambleGameData(uint8_t* block, size_t size, uint32_t key = kGameDataKey);

#pragma once
#include <cstdint>

// The leader surname lists, one per nation code 0..8 (7 shares the list of 4; 6 has its own, of
// the size of 5's: see where the lists are chosen).
// Codes above 8 draw from a list of this size but show no surname.
constexpr int32_t kForeignSurnameCount = 404;

// How many surnames the nation's list holds (404 for a code outside 0..8).
int32_t SurnameCount(int32_t nation);
// The surname at the index of the nation's list (taken modulo its size); null for a code
// outside 0..8.
const char* SurnameAt(int32_t nation, int32_t index);
// Bytes of one entry of the nation's list, the end zero included (14, or 13 for codes 3 and 8).
int32_t SurnameWidth(int32_t nation);

// The rank title's string: 5900 + 6 x rank set + tier, a rank set outside 0..8 read as 0 and the
// tier kept in 0..5.
int32_t RankTitleString(int32_t rankSet, int32_t tier);

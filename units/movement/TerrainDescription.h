#pragma once
#include <cstdint>

class PString;

// Appends the words for a terrain type at a map point ("factory**" for a badly damaged one) and
// gives its icon (0..26; anything else means none).
void TerrainDescriptionText(PString& text, int32_t type, float x, float y, bool upperFloor, int32_t* icon);

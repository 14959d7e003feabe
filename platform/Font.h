#pragma once
#include <cstdint>

#include "platform/Surface.h"

namespace platform {

// The game's three faces, by index: 0 the bold interface face, 1 the small face, 2 the fixed-pitch
// face. Text is Windows-1252 bytes.
constexpr int kFontCount = 3;

// Loads the three faces, looking in folder first (may be null) and then where the system keeps
// them. False when any face is missing; the faces that did load stay usable.
bool OpenFonts(const char* folder);
void CloseFonts();
bool IsFontOpen(int font);

// Pixel width of count bytes of text in the font; 0 for an unknown font.
int TextWidth(int font, const char* text, int count);

// Pixels from the top of a line to its baseline, and from the baseline to its bottom.
int FontAscent(int font);
int FontDescent(int font);

// Draws count bytes of text with the left end of its baseline at (x, baselineY), blended over
// what is there. Everything outside target is cut.
void DrawText(Surface565& target, int font, int x, int baselineY, const char* text, int count, uint8_t r,
              uint8_t g, uint8_t b);

} // namespace platform

#pragma once
#include <cstdint>

// The layout of the three bitmap fonts of the 3-D display. Each font picture holds black glyphs on
// white, 32 glyphs to a row; the glyph of a code is found through one index shared by the fonts.
namespace fontmetrics {

constexpr int kFontCount = 3;
constexpr int kGlyphsPerRow = 32;
// Codes with a glyph in font 0; every font has its glyph in the same place.
constexpr int kGlyphCount = 154;
// Font 2 is fixed pitch.
constexpr int kFixedWidth = 7;

// Height of a glyph row and the baseline's distance below the row's top.
int RowHeight(int font);
int Ascent(int font);

// Pixel width of a character; 0 for codes below 32 and, in fonts 0 and 1, for codes without a glyph.
int CharWidth(int font, uint8_t code);

// The glyph of a code (codes without one give 0).
int GlyphIndex(uint8_t code);

// Where a code's glyph lies in the font picture: x within its row and the row.
int GlyphX(int font, uint8_t code);
int GlyphRow(uint8_t code);

// The width of a font picture: its widest row.
int PictureWidth(int font);
int PictureHeight(int font);

} // namespace fontmetrics

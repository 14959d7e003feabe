/*
 * Answers where each character code lies in a font picture and how wide it is. Two width tables
 * are the source: on first use they are turned once into glyph indices, x positions and picture
 * widths, which later calls only read. Font 2 bypasses the widths and works from the glyph index
 * and the fixed pitch. Font numbers are clamped into range before use.
 */
#include "render/FontMetrics.h"

#include <algorithm>
#include <array>

namespace fontmetrics {
namespace {

// Widths of codes 32 to 255 in fonts 0 and 1.
constexpr uint8_t kWidths[2][224] = {
    {
        6,  4, 7, 11, 8, 13, 10, 4, 6, 6, 8, 8, 4, 7,  4, 7, 8, 5, 8, 8, 8, 8, 8, 8,  8, 8, 4, 4, 6, 7, 6, 7,
        12, 8, 9, 7,  9, 7,  6,  9, 9, 4, 6, 8, 6, 12, 9, 9, 8, 9, 8, 7, 6, 9, 8, 12, 8, 8, 8, 5, 7, 5, 8, 6,
        6,  8, 8, 7,  8, 8,  6,  8, 8, 4, 5, 7, 4, 12, 8, 8, 8, 8, 6, 7, 6, 8, 7, 11, 7, 8, 7, 6, 4, 6, 9, 0,
        0,  0, 0, 0,  0, 0,  0,  0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 7, 0, 0,  0, 0, 0, 0, 0, 0, 0, 8,
        0,  4, 0, 0,  0, 0,  0,  0, 0, 0, 0, 0, 0, 0,  0, 0, 5, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 7,
        8,  8, 8, 8,  8, 8,  0,  7, 6, 6, 6, 6, 4, 4,  4, 4, 0, 9, 8, 8, 8, 8, 8, 0,  8, 8, 8, 8, 8, 0, 0, 8,
        8,  8, 8, 8,  8, 8,  0,  7, 8, 8, 8, 8, 4, 4,  6, 6, 0, 8, 8, 8, 8, 8, 8, 0,  8, 8, 8, 8, 8, 0, 0, 8,
    },
    {
        3, 3, 5, 7, 6, 9, 8, 3, 4, 4, 7, 6, 4, 5, 3, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 4, 5, 6, 5, 6,
        8, 7, 6, 6, 6, 5, 5, 6, 6, 3, 6, 6, 5, 8, 6, 6, 6, 6, 6, 6, 6, 6, 6, 8, 6, 6, 5, 4, 6, 4, 4, 6,
        3, 5, 5, 5, 5, 5, 4, 5, 5, 3, 4, 5, 3, 8, 5, 5, 5, 5, 5, 5, 4, 5, 6, 8, 6, 6, 5, 4, 2, 4, 6, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6,
        0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5,
        7, 7, 7, 7, 7, 7, 0, 6, 5, 5, 5, 5, 3, 3, 4, 4, 0, 6, 6, 6, 6, 6, 6, 0, 7, 6, 6, 6, 6, 0, 0, 6,
        5, 5, 5, 5, 5, 5, 0, 5, 5, 5, 5, 5, 4, 3, 4, 4, 0, 5, 5, 5, 5, 5, 5, 0, 6, 5, 5, 5, 5, 0, 0, 6,
    },
};

constexpr int kRowHeights[kFontCount] = {15, 12, 14};
constexpr int kAscents[kFontCount] = {8, 8, 10};
// Rounds up: 154 glyphs at 32 to a row need 5 rows, the last holding 26. The row totals in Tables
// are sized by this, so kGlyphCount must match the non-zero widths of font 0.
constexpr int kRows = (kGlyphCount + kGlyphsPerRow - 1) / kGlyphsPerRow;

struct Tables {
    std::array<uint8_t, 256> glyph{};
    std::array<std::array<uint16_t, 256>, 2> x{};
    std::array<int, 2> pictureWidth{};

    Tables()
    {
        int next = 0;
        // Indices are dealt out in code order to codes with a width in font 0. Codes 32 and 33 get
        // 0 and 1; a code without a glyph gets 0 too, the same as the space.
        for (int c = 32; c < 256; ++c)
            glyph[c] = kWidths[0][c - 32] ? static_cast<uint8_t>(next++) : 0;
        for (int font = 0; font < 2; ++font) {
            std::array<int, kRows> rowEnd{};
            for (int c = 32; c < 256; ++c) {
                // Font 0 decides for both fonts, which keeps their glyphs in the same order and
                // rows.
                if (!kWidths[0][c - 32])
                    continue;
                const int row = glyph[c] / kGlyphsPerRow;
                // A glyph starts where the widths before it in its row end: code 34 lies at 6 + 4
                // = 10 in font 0 and at 3 + 3 = 6 in font 1.
                x[font][c] = static_cast<uint16_t>(rowEnd[row]);
                rowEnd[row] += kWidths[font][c - 32];
            }
            pictureWidth[font] = *std::max_element(rowEnd.begin(), rowEnd.end());
        }
    }
};

const Tables& Get()
{
    static const Tables tables;
    return tables;
}

int Clamp(int font)
{
    return std::clamp(font, 0, kFontCount - 1);
}

} // namespace

int RowHeight(int font)
{
    return kRowHeights[Clamp(font)];
}

int Ascent(int font)
{
    return kAscents[Clamp(font)];
}

int CharWidth(int font, uint8_t code)
{
    // Must come before the lookup, where code - 32 would be negative.
    if (code < 32)
        return 0;
    if (Clamp(font) == 2)
        return kFixedWidth;
    return kWidths[Clamp(font)][code - 32];
}

int GlyphIndex(uint8_t code)
{
    return Get().glyph[code];
}

int GlyphRow(uint8_t code)
{
    return GlyphIndex(code) / kGlyphsPerRow;
}

int GlyphX(int font, uint8_t code)
{
    // Code 65 has index 33, so it is second in its row and starts at x = 7.
    if (Clamp(font) == 2)
        return GlyphIndex(code) % kGlyphsPerRow * kFixedWidth;
    return Get().x[Clamp(font)][code];
}

int PictureWidth(int font)
{
    if (Clamp(font) == 2)
        return kGlyphsPerRow * kFixedWidth;
    return Get().pictureWidth[Clamp(font)];
}

int PictureHeight(int font)
{
    return kRows * RowHeight(font);
}

} // namespace fontmetrics

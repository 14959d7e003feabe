#include "BitmapFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

#include "render/FontMetrics.h"

namespace {

struct Face {
    const char* file;
    int pixels;
};

// The interface face, the small face and the fixed-pitch face, sized so their capitals fill the
// space above each font's baseline.
constexpr Face kFaces[fontmetrics::kFontCount] = {
    {"LiberationSans-Bold.ttf", 11},
    {"LiberationSans-Regular.ttf", 9},
    {"LiberationMono-Regular.ttf", 11},
};

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    void Set(int x, int y, uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            rgb[static_cast<size_t>(y) * width + x] = c;
    }
};

// The character a Windows-1252 code stands for (only the codes the fonts have a glyph for).
uint32_t Unicode(uint8_t code)
{
    switch (code) {
    case 149:
        return 0x2022; // bullet
    case 159:
        return 0x0178; // Y with diaeresis
    default:
        return code;
    }
}

bool Blank(const std::vector<bool>& row)
{
    return std::find(row.begin(), row.end(), true) == row.end();
}

// A small letter's mark stands higher than the capitals, above the top of the font's row, which
// would cut its upper rows away. It is brought down whole in shape, in this order while it still
// rises too high: the blank rows above it go; its top rows are laid one over the next until it is
// two rows high (it keeps its width and its slant); the letter sits one pixel lower, as a marked
// capital sits lower to keep its mark; the blank row between mark and letter goes; the mark is laid
// into one row. A tall letter of one piece is left as it is. penY, the glyph's first row on the
// picture, moves down by each row taken out and by the pixel lowered.
void FitMarkInRow(std::vector<std::vector<bool>>& rows, int& penY, int rowTop)
{
    auto over = [&]() { return rowTop - penY; };
    auto drop = [&](size_t y) {
        rows.erase(rows.begin() + static_cast<ptrdiff_t>(y));
        ++penY;
    };
    auto squeezeTo = [&](size_t& markRows, size_t least) {
        while (over() > 0 && markRows > least) {
            for (size_t x = 0; x < rows[0].size(); ++x)
                rows[1][x] = rows[1][x] || rows[0][x];
            drop(0);
            --markRows;
        }
    };
    while (over() > 0 && !rows.empty() && Blank(rows.front()))
        drop(0);
    size_t markRows = 0;
    while (markRows < rows.size() && !Blank(rows[markRows]))
        ++markRows;
    if (over() <= 0 || markRows == rows.size())
        return;
    squeezeTo(markRows, 2);
    if (over() > 0)
        ++penY;
    while (over() > 0 && markRows < rows.size() && Blank(rows[markRows]))
        drop(markRows);
    squeezeTo(markRows, 1);
}

bool Paint(FT_Library library, const std::filesystem::path& folder, int font, Image& image,
           std::string& error)
{
    FT_Face face = nullptr;
    const std::string path = (folder / kFaces[font].file).string();
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        error = "cannot read the face " + path;
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(kFaces[font].pixels));
    image.width = fontmetrics::PictureWidth(font);
    image.height = fontmetrics::PictureHeight(font);
    image.rgb.assign(static_cast<size_t>(image.width) * image.height, 0xFFFFFF);
    const int rowHeight = fontmetrics::RowHeight(font), ascent = fontmetrics::Ascent(font);
    // The capitals' top within a row: a line's backing starts there.
    int capitalTop = 0;
    if (FT_Load_Char(face, 'H', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0)
        capitalTop = std::max(0, ascent - face->glyph->bitmap_top);
    for (int code = 33; code < 256; ++code) {
        const auto c = static_cast<uint8_t>(code);
        const int w = fontmetrics::CharWidth(font, c);
        if (w == 0 || fontmetrics::CharWidth(0, c) == 0)
            continue;
        if (FT_Load_Char(face, Unicode(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        const int cellLeft = fontmetrics::GlyphX(font, c);
        const int rowTop = fontmetrics::GlyphRow(c) * rowHeight;
        // The ink is centred in the cell less its last column, which keeps letters apart.
        const int ink = static_cast<int>(g->bitmap.width);
        const int penX = cellLeft + (ink < w ? (w - 1 - ink + 1) / 2 : 0);
        // A capital's mark would rise above the row: the letter sits lower instead, keeping it.
        const bool markedCapital = code >= 192 && code < 222;
        int penY = markedCapital ? std::max(rowTop, rowTop + ascent - g->bitmap_top)
                                 : rowTop + ascent - g->bitmap_top;
        // The face keeps its backquote at the height of an accent over a small letter, above the
        // capitals, where the row cuts it or the line's backing leaves it out: as a character of
        // its own it hangs from the capitals' top.
        if (code == '`')
            penY = rowTop + capitalTop;
        std::vector<std::vector<bool>> rows(g->bitmap.rows, std::vector<bool>(g->bitmap.width));
        for (unsigned y = 0; y < g->bitmap.rows; ++y) {
            const uint8_t* bits = g->bitmap.buffer + static_cast<ptrdiff_t>(y) * g->bitmap.pitch;
            for (unsigned x = 0; x < g->bitmap.width; ++x)
                rows[y][x] = (bits[x >> 3] & (0x80 >> (x & 7))) != 0;
        }
        if (code >= 224)
            FitMarkInRow(rows, penY, rowTop);
        for (size_t y = 0; y < rows.size(); ++y) {
            for (size_t x = 0; x < rows[y].size(); ++x) {
                if (!rows[y][x])
                    continue;
                const int px = penX + static_cast<int>(x), py = penY + static_cast<int>(y);
                // A glyph never reaches into its neighbours' cells.
                if (px >= cellLeft && px < cellLeft + w && py >= rowTop && py < rowTop + rowHeight)
                    image.Set(px, py, 0x000000);
            }
        }
    }
    FT_Done_Face(face);
    return true;
}

} // namespace

bool PaintBitmapFont(int font, const std::filesystem::path& fontFolder, int& width, int& height,
                     std::vector<uint32_t>& pixels, std::string& error)
{
    if (font < 0 || font >= fontmetrics::kFontCount) {
        error = "no bitmap font " + std::to_string(font);
        return false;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "the font engine does not start";
        return false;
    }
    Image image;
    const bool ok = Paint(library, fontFolder, font, image, error);
    FT_Done_FreeType(library);
    if (!ok)
        return false;
    width = image.width;
    height = image.height;
    pixels = std::move(image.rgb);
    return true;
}

// Makes the 3-D display's three bitmap font pictures and its cursor picture from the bundled
// faces: black glyphs on white, 32 to a row, each glyph in a cell of its font's width for the code.
// Usage: fontgen <font folder> <output folder>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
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

bool WriteBmp(const std::filesystem::path& path, const Image& image)
{
    const int rowBytes = (image.width * 3 + 3) & ~3;
    const uint32_t dataSize = static_cast<uint32_t>(rowBytes * image.height);
    std::vector<uint8_t> out(54 + dataSize, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<uint32_t>(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(image.width));
    put32(22, static_cast<uint32_t>(image.height));
    out[26] = 1;
    out[28] = 24;
    put32(34, dataSize);
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = out.data() + 54 + static_cast<size_t>(image.height - 1 - y) * rowBytes;
        for (int x = 0; x < image.width; ++x) {
            const uint32_t c = image.rgb[static_cast<size_t>(y) * image.width + x];
            row[x * 3] = static_cast<uint8_t>(c);
            row[x * 3 + 1] = static_cast<uint8_t>(c >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(c >> 16);
        }
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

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

bool MakeFont(FT_Library library, const std::filesystem::path& folder, int font, Image& image)
{
    FT_Face face = nullptr;
    const std::string path = (folder / kFaces[font].file).string();
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "fontgen: cannot read %s\n", path.c_str());
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(kFaces[font].pixels));
    image.width = fontmetrics::PictureWidth(font);
    image.height = fontmetrics::PictureHeight(font);
    image.rgb.assign(static_cast<size_t>(image.width) * image.height, 0xFFFFFF);
    const int rowHeight = fontmetrics::RowHeight(font), ascent = fontmetrics::Ascent(font);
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
        const int penY = markedCapital ? std::max(rowTop, rowTop + ascent - g->bitmap_top)
                                       : rowTop + ascent - g->bitmap_top;
        for (unsigned y = 0; y < g->bitmap.rows; ++y) {
            const uint8_t* bits = g->bitmap.buffer + static_cast<ptrdiff_t>(y) * g->bitmap.pitch;
            for (unsigned x = 0; x < g->bitmap.width; ++x) {
                if (!(bits[x >> 3] & (0x80 >> (x & 7))))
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

// An arrow with its tip at (0, 0): black outline (X), white inside (W), magenta around.
Image MakeCursor()
{
    static const char* const kRows[] = {
        "X...........", "XX..........", "XWX.........", "XWWX........", "XWWWX.......",
        "XWWWWX......", "XWWWWWX.....", "XWWWWWWX....", "XWWWWWWWX...", "XWWWWWWWWX..",
        "XWWWWWWWWWX.", "XWWWWWXXXXXX", "XWWXWWX.....", "XWX.XWWX....", "XX..XWWX....",
        "X....XWWX...", ".....XWWX...", "......XWWX..", "......XXX...",
    };
    Image image;
    image.width = 12;
    image.height = static_cast<int>(sizeof kRows / sizeof kRows[0]);
    image.rgb.assign(static_cast<size_t>(image.width) * image.height, 0xFF00FF);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (kRows[y][x] != '.')
                image.Set(x, y, kRows[y][x] == 'X' ? 0x000000 : 0xFFFFFF);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontgen <font folder> <output folder>\n");
        return 2;
    }
    const std::filesystem::path fonts = argv[1], out = argv[2];
    std::error_code error;
    std::filesystem::create_directories(out, error);
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return 1;
    int status = 0;
    for (int font = 0; font < fontmetrics::kFontCount && status == 0; ++font) {
        Image image;
        if (!MakeFont(library, fonts, font, image) || !WriteBmp(out / (std::to_string(font) + ".bmp"), image))
            status = 1;
    }
    FT_Done_FreeType(library);
    if (status == 0 && !WriteBmp(out / "10.bmp", MakeCursor()))
        status = 1;
    return status;
}

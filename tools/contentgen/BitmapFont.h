#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Paints one of the 3-D display's bitmap fonts: black glyphs on white, 32 to a row, each glyph in
// a cell of its font's width for the code, drawn from the bundled faces without smoothing (the
// picture is blitted with black as its see-through colour, so every pixel is black or white).
// The pixels are 0x00RRGGBB, top row first, width by height as the font's layout gives them.
bool PaintBitmapFont(int font, const std::filesystem::path& fontFolder, int& width, int& height,
                     std::vector<uint32_t>& pixels, std::string& error);

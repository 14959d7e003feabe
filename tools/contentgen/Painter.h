#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Recipe.h"

// What a picture recipe declares about itself, checked against the index.
struct PictureHeader {
    int width = 0;
    int height = 0;
    int frames = 1;
    std::string kind = "plain";
};

// Paints a picture recipe. The pixels are 0x00RRGGBB, top row first. False with a message naming
// the recipe line when a line cannot be painted.
bool PaintPicture(const Recipe& recipe, const std::filesystem::path& fontFolder, PictureHeader& header,
                  std::vector<uint32_t>& pixels, std::string& error);

// The colour a plain picture shows: pure white on the display is turned grey when loaded, so
// anything that would pack to it is pulled just below.
uint32_t AvoidDisplayWhite(uint32_t rgb);

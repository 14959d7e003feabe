#pragma once
#include <cstdint>
#include <vector>

// The desktop icon: a picture painted large, with magenta as its see-through key, scaled down to
// one of the icon sizes. Each icon pixel averages the part of the picture it covers; see-through
// texels add no colour and lower its alpha, so that edges painted hard come out smooth.
// pixels are 0x00RRGGBB, top row first; the answer is size x size pixels of 0xAARRGGBB, or empty
// when the picture is smaller than the icon.
std::vector<uint32_t> ScaleToIcon(const std::vector<uint32_t>& pixels, int width, int height, int size);

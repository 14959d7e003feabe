#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Small bitmap files made in code for the tests: pixels are 0x00RRGGBB, top row first.
std::vector<unsigned char> MakeBmp24(int width, int height, const std::vector<uint32_t>& pixels,
                                     bool topDown = false);
// An 8-bit bitmap: one palette index a pixel, the palette's colours as 0x00RRGGBB.
std::vector<unsigned char> MakeBmp8(int width, int height, const std::vector<uint8_t>& indices,
                                    const std::vector<uint32_t>& palette);

#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Surface.h"

struct BmpImage;

// A 16-bit picture in memory, rows packed without padding: a plain picture in the display's
// RGB565 format, or a texture in A1R5G5B5 (alpha bit 0x8000, red 0x7C00, green 0x3E0, blue 0x1F).
struct PixelBlock {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels;

    uint16_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // A view for the platform's blits; valid while the block is not resized.
    platform::Surface565 View() { return {pixels.data(), width, height, width}; }
};

constexpr uint16_t kTexelAlpha = 0x8000;
// Pure magenta in a texture: the texel is see-through.
constexpr uint16_t kTexelMagenta = 0x7C1F;

// 8-bit channels to 5 bits by dropping the low bits, so that (255, 0, 255) is exactly magenta and
// (255, 255, 255) exactly white.
constexpr uint16_t RgbToTexel555(uint32_t rgb)
{
    return static_cast<uint16_t>((((rgb >> 16) & 0xFF) >> 3) << 10 | (((rgb >> 8) & 0xFF) >> 3) << 5 |
                                 ((rgb & 0xFF) >> 3));
}
constexpr uint16_t RgbToPixel565(uint32_t rgb)
{
    return platform::PackRgb565(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// The decoded bitmap in one of the two 16-bit layouts.
void BmpToTexels555(const BmpImage& image, PixelBlock& out);
void BmpToPixels565(const BmpImage& image, PixelBlock& out);

// Makes every texel of a texture final: magenta becomes 0 (see-through), every other texel gets
// the alpha bit, tinted per channel unless the tint is (1, 1, 1). True when any texel was magenta.
bool ConvertTexels(PixelBlock& texels, const float tint[3]);

// Gives each see-through texel (0) the average colour of its non-zero neighbours (left, right,
// above, below, wrapping at the edges), alpha still clear, so that filtering does not bleed black
// into the edges of cut-out shapes.
void FillTransparentTexels(PixelBlock& texels);

// Halves a texture: steps 1 halves the width (or else the height) when over 8 pixels, steps 2
// both sides over 8, more steps recurse; -1 halves every side over 1 (the next mip level). Alpha of
// each output texel is error-diffused along its row from the share of opaque texels in its block.
bool HalveTexture(int steps, PixelBlock& texels);

// Plain pictures keep pure white away from the screen: it becomes (240, 240, 240).
void ReplaceWhite(PixelBlock& pixels, uint16_t white, uint16_t replacement);

/*
 * Converts colours between 8-bit channels and the display's 16-bit pixels, using shifts worked out
 * from channel masks, and separately computes a gamma ramp.
 */
#include "framework/PixelFormat.h"

#include <cmath>

namespace {

int32_t LowestBit(uint32_t mask)
{
    // Without this check a mask with no set bit would keep the loop below running for ever.
    if ((mask & 0xFFFF) == 0)
        return 0;
    int32_t shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int32_t DroppedBits(uint32_t mask)
{
    int bits = 0;
    // Counts the set bits wherever they sit: 0xF800 has five, so 3 bits are dropped; 0x07E0 has
    // six, so 2 are.
    for (uint32_t m = mask & 0xFFFF; m; m >>= 1)
        bits += m & 1;
    return bits >= 6 ? 2 : 3;
}

} // namespace

PixelFormat PixelFormat::FromMasks(uint32_t red, uint32_t green, uint32_t blue)
{
    PixelFormat f;
    f.redLeft = LowestBit(red);
    f.redRight = DroppedBits(red);
    f.greenLeft = LowestBit(green);
    f.greenRight = DroppedBits(green);
    f.blueLeft = LowestBit(blue);
    f.blueRight = DroppedBits(blue);
    return f;
}

uint16_t PixelFormat::MakePixel(int r, int g, int b) const
{
    return static_cast<uint16_t>((((r & 0xFF) >> redRight) << redLeft) |
                                 (((g & 0xFF) >> greenRight) << greenLeft) |
                                 (((b & 0xFF) >> blueRight) << blueLeft));
}

uint32_t PixelFormat::PixelToArgb(uint16_t pixel) const
{
    auto channel = [pixel](int32_t left, int32_t right) {
        const uint32_t max = (1u << (8 - right)) - 1;
        const uint32_t value = (uint32_t(pixel) >> left) & max;
        // Multiplying first keeps the fraction until the end: a 5-bit 16 gives 16 x 255 / 31 =
        // 131, and 31 gives 255.
        return value * 255 / max;
    };
    return 0xFF000000u | channel(redLeft, redRight) << 16 | channel(greenLeft, greenRight) << 8 |
           channel(blueLeft, blueRight);
}

void BuildGammaRamp(float gamma, float factor, uint16_t ramp[256])
{
    for (int i = 0; i < 256; ++i) {
        const double v = std::pow(i / 255.0, 1.0 / gamma) * factor * 65535.0;
        // The limits apply before the cast, since converting a double outside the 16-bit range is
        // undefined; a negative factor gives 0.
        ramp[i] = static_cast<uint16_t>(v >= 65535.0 ? 65535.0 : (v > 0.0 ? v : 0.0));
    }
}

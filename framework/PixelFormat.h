#pragma once
#include <cstdint>

// How the display's 16-bit pixels hold red, green and blue: per channel a left shift (where the
// channel sits) and a right shift (how many low bits of an 8-bit value it drops).
struct PixelFormat {
    int32_t redLeft = 11, redRight = 3;
    int32_t greenLeft = 5, greenRight = 2;
    int32_t blueLeft = 0, blueRight = 3;

    // From the channel masks: the position of each mask's lowest bit (0 for a mask with nothing in
    // its low 16 bits), and 3 for a 5-bit channel, 2 for a 6-bit one.
    static PixelFormat FromMasks(uint32_t red, uint32_t green, uint32_t blue);

    uint16_t MakePixel(int r, int g, int b) const;
    // A pixel of this format as an opaque 32-bit colour (alpha in bits 24-31, red 16-23): each
    // channel scaled to 0..255 by value x 255 / (2^bits - 1), truncated.
    uint32_t PixelToArgb(uint16_t pixel) const;
};

// The gamma ramp: for i = 0..255, (i / 255)^(1 / gamma) x factor x 65535, truncated and held
// at 65535 so that a factor above 1 cannot wrap.
void BuildGammaRamp(float gamma, float factor, uint16_t ramp[256]);

#pragma once
// Private to the rasterizer: the constants its pixel loops share, whichever instruction set they
// are built for.
#include <cstdint>

namespace platform::raster {

// Texel coordinates carry 5 bits of fraction: the bilinear weights step in 32nds of a texel.
constexpr int kFracBits = 5;
constexpr int kFrac = 1 << kFracBits;

// Texel coordinates far outside any texture still wrap to something; this keeps the conversion to
// integers defined.
constexpr float kCoordLimit = 134217728.0f; // 2^27 32nds: 2^22 texels

// Vector constants of the pixel loops, defined in a file of their own: the loops, built elsewhere,
// read each where it is used, as an operand of the instruction, rather than building it again in a
// register every row (a 128-bit integer constant takes three instructions with AVX2, a float one
// two without).
struct alignas(32) RowConstants {
    float depthMax[8];               // 65535
    float half[8];                   // 0.5
    float coordLow[8], coordHigh[8]; // the texel coordinate clamp
    float one[8];
    float tiny[8];        // 1e-30: the least rhw divided by
    float frac[8];        // texel coordinate units a texel
    float halfFrac[8];    // half a texel in those units
    int32_t halfTexel[8]; // the same as an integer
    int32_t fracMask[8];  // kFrac - 1
    int32_t fullFrac[8];  // kFrac
    int32_t oneInt[8];    // 1
    int32_t byteMax32[8]; // 255
    int16_t sign[8];      // 0x8000
    int16_t alphaOne[8];  // 1024: a whole alpha in 1024ths
    int16_t byteMax[8];   // 255
    int16_t half255[8];   // 128: rounds a division by 255
};

extern const RowConstants kRowConstants;

} // namespace platform::raster

/*
 * Builds the pixel loops' shared constants, one value repeated across all eight lanes of each
 * array, so that four-lane and eight-lane loads both see it.
 */
#include "platform/RasterConstants.h"

namespace platform::raster {

namespace {

constexpr RowConstants MakeRowConstants()
{
    RowConstants k{};
    for (int i = 0; i < 8; ++i) {
        k.depthMax[i] = 65535.0f;
        k.half[i] = 0.5f;
        k.coordLow[i] = -kCoordLimit;
        k.coordHigh[i] = kCoordLimit;
        k.one[i] = 1.0f;
        k.tiny[i] = 1e-30f;
        k.frac[i] = float(kFrac);
        k.halfFrac[i] = float(kFrac / 2);
        k.halfTexel[i] = kFrac / 2;
        k.fracMask[i] = kFrac - 1;
        k.fullFrac[i] = kFrac;
        k.oneInt[i] = 1;
        // Flipping this bit lets signed 16-bit comparisons order unsigned depths: 0 becomes
        // -32768, 65535 becomes 32767.
        k.sign[i] = static_cast<int16_t>(0x8000);
        k.alphaOne[i] = 1024;
        k.byteMax32[i] = 255;
        k.byteMax[i] = 255;
        k.half255[i] = 128;
    }
    return k;
}

} // namespace

const RowConstants kRowConstants = MakeRowConstants();

} // namespace platform::raster

// Bitmap files come from the program folder, which a player may fill with anything.
#include <cstddef>
#include <cstdint>

#include "framework/BmpReader.h"
#include "framework/PicturePixels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BmpImage image;
    if (DecodeBmp(data, size, image) != BmpResult::Ok)
        return 0;
    if (image.pixels.size() != static_cast<size_t>(image.width) * image.height)
        __builtin_trap();
    // The texture path that follows a successful read.
    PixelBlock texels;
    BmpToTexels555(image, texels);
    const float tint[3] = {0.5f, 1.0f, 1.0f};
    if (ConvertTexels(texels, tint))
        FillTransparentTexels(texels);
    HalveTexture(3, texels);
    return 0;
}

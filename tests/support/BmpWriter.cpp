/*
 * Builds whole uncompressed bitmap files in memory. Both makers work out a padded row length, have
 * one helper lay down the headers and a zeroed body of the right size, then write the palette and
 * pixels straight into place. Callers give the top row first, and the rows are flipped unless the
 * top-down form is asked for.
 */
#include "support/BmpWriter.h"

using std::size_t;

namespace {

void Put16(std::vector<unsigned char>& out, size_t at, uint32_t v)
{
    out[at] = v & 0xFF;
    out[at + 1] = (v >> 8) & 0xFF;
}

void Put32(std::vector<unsigned char>& out, size_t at, uint32_t v)
{
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

std::vector<unsigned char> Headers(int width, int height, int bits, uint32_t paletteCount, size_t pixelBytes,
                                   bool topDown)
{
    // 14 bytes of file header, 40 of info header, then 4 for each palette entry: 54 with no
    // palette, 1078 with 256 colours.
    const size_t offset = 14 + 40 + paletteCount * 4;
    std::vector<unsigned char> out(offset + pixelBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(out.size()));
    Put32(out, 10, static_cast<uint32_t>(offset));
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<uint32_t>(width));
    // A negative height marks the rows as stored top first.
    Put32(out, 22, static_cast<uint32_t>(topDown ? -height : height));
    Put16(out, 26, 1);
    Put16(out, 28, static_cast<uint32_t>(bits));
    Put32(out, 34, static_cast<uint32_t>(pixelBytes));
    Put32(out, 46, paletteCount);
    return out;
}

} // namespace

std::vector<unsigned char> MakeBmp24(int width, int height, const std::vector<uint32_t>& pixels, bool topDown)
{
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 + 3 = 18, 18 / 4 = 4, so 16.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<unsigned char> out = Headers(width, height, 24, 0, stride * height, topDown);
    for (int y = 0; y < height; ++y) {
        const int row = topDown ? y : height - 1 - y;
        unsigned char* dst = out.data() + 54 + stride * row;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            dst[3 * x] = p & 0xFF;
            dst[3 * x + 1] = (p >> 8) & 0xFF;
            dst[3 * x + 2] = (p >> 16) & 0xFF;
        }
    }
    return out;
}

std::vector<unsigned char> MakeBmp8(int width, int height, const std::vector<uint8_t>& indices,
                                    const std::vector<uint32_t>& palette)
{
    const size_t stride = (static_cast<size_t>(width) + 3) / 4 * 4;
    std::vector<unsigned char> out =
        Headers(width, height, 8, static_cast<uint32_t>(palette.size()), stride * height, false);
    // Low byte first turns 0x00RRGGBB into the blue, green, red, zero order of a palette entry.
    for (size_t i = 0; i < palette.size(); ++i)
        Put32(out, 54 + 4 * i, palette[i]);
    const size_t pixels = 54 + 4 * palette.size();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[pixels + stride * (height - 1 - y) + x] = indices[static_cast<size_t>(y) * width + x];
    return out;
}

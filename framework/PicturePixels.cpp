/*
 * Converts decoded images to 16-bit pixels and prepares texels for use as textures. ConvertTexels
 * turns the magenta key into 0 and marks the other texels opaque, and the filling and halving
 * steps rely on those marks, so it has to run before them. The work is done in place on the
 * caller's block, except that the two image conversions write a separate one.
 */
#include "framework/PicturePixels.h"

#include <cmath>

#include "framework/BmpReader.h"

namespace {

int Red5(uint16_t t)
{
    return (t >> 10) & 31;
}
int Green5(uint16_t t)
{
    return (t >> 5) & 31;
}
int Blue5(uint16_t t)
{
    return t & 31;
}

uint16_t Pack555(int r, int g, int b)
{
    return static_cast<uint16_t>(r << 10 | g << 5 | b);
}

int ScaleChannel(int channel, float factor)
{
    // Rounds to the nearest and clamps to five bits: 31 at 0.5 becomes 16, and 20 at 2.0 becomes
    // 31 instead of spilling into the next channel.
    const long scaled = std::lround(static_cast<double>(channel) * factor);
    return static_cast<int>(scaled < 0 ? 0 : scaled > 31 ? 31 : scaled);
}

// One halving pass with the given sides halved (each only when asked).
void HalveOnce(PixelBlock& texels, bool halveWidth, bool halveHeight)
{
    const int sw = texels.width;
    const int sh = texels.height;
    // Odd sides round up, so a width of 5 becomes 3 and the last column averages only the texels
    // that exist.
    const int dw = halveWidth ? (sw + 1) / 2 : sw;
    const int dh = halveHeight ? (sh + 1) / 2 : sh;
    const int bw = halveWidth ? 2 : 1;
    const int bh = halveHeight ? 2 : 1;
    PixelBlock out;
    out.width = dw;
    out.height = dh;
    out.pixels.assign(static_cast<size_t>(dw) * dh, 0);
    for (int y = 0; y < dh; ++y) {
        // The error carries opacity along the row and starts afresh on each one, so partly clear
        // areas become a pattern of opaque and clear texels.
        int error = 0;
        for (int x = 0; x < dw; ++x) {
            int count = 0;
            int opaque = 0;
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < bh; ++j) {
                const int sy = y * bh + j;
                if (sy >= sh)
                    continue;
                for (int i = 0; i < bw; ++i) {
                    const int sx = x * bw + i;
                    if (sx >= sw)
                        continue;
                    ++count;
                    const uint16_t t = texels.At(sx, sy);
                    // Clear texels count towards the block's size but not its colour, so they do
                    // not darken the edges.
                    if (!(t & kTexelAlpha))
                        continue;
                    ++opaque;
                    r += Red5(t);
                    g += Green5(t);
                    b += Blue5(t);
                }
            }
            if (opaque == 0)
                continue;
            // Rounded to the nearest; blue leans down on an exact half.
            const int ar = (2 * r + opaque) / (2 * opaque);
            const int ag = (2 * g + opaque) / (2 * opaque);
            // Blue values 1 and 2 sum to 3 and give 1 here, where red or green would give 2.
            const int ab = static_cast<int>(static_cast<float>(b) / opaque + 0.49f);
            // The share of opaque texels, counted out of four whatever the block's size.
            const int n = opaque * 4 / count;
            uint16_t texel = Pack555(ar, ag, ab);
            // With half the block opaque, n is 2: the error goes 0, 2, 0 and every second texel is
            // opaque. With n at 1 it goes 0, 3, 2, 1, 0, making one in four opaque.
            if (error - n < 0) {
                texel |= kTexelAlpha;
                error += 4 - n;
            } else {
                error -= n;
            }
            out.At(x, y) = texel;
        }
    }
    texels = std::move(out);
}

} // namespace

void BmpToTexels555(const BmpImage& image, PixelBlock& out)
{
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(image.pixels.size());
    for (size_t i = 0; i < image.pixels.size(); ++i)
        out.pixels[i] = RgbToTexel555(image.pixels[i]);
}

void BmpToPixels565(const BmpImage& image, PixelBlock& out)
{
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(image.pixels.size());
    for (size_t i = 0; i < image.pixels.size(); ++i)
        out.pixels[i] = RgbToPixel565(image.pixels[i]);
}

// Returns whether any texel was keyed out. It must run only once on a block, because a second pass
// would find the cleared texels no longer magenta and make them opaque.
bool ConvertTexels(PixelBlock& texels, const float tint[3])
{
    const bool tinting = tint[0] != 1.0f || tint[1] != 1.0f || tint[2] != 1.0f;
    bool transparent = false;
    for (uint16_t& texel : texels.pixels) {
        // The alpha bit is masked off so that the key matches whether or not it is set.
        const uint16_t c = texel & ~kTexelAlpha;
        if (c == kTexelMagenta) {
            texel = 0;
            transparent = true;
        } else if (tinting) {
            texel = Pack555(ScaleChannel(Red5(c), tint[0]), ScaleChannel(Green5(c), tint[1]),
                            ScaleChannel(Blue5(c), tint[2])) |
                    kTexelAlpha;
        } else {
            texel = c | kTexelAlpha;
        }
    }
    return transparent;
}

void FillTransparentTexels(PixelBlock& texels)
{
    const int w = texels.width;
    const int h = texels.height;
    if (w <= 0 || h <= 0)
        return;
    // Neighbours are read as they were before any fill, so the result does not depend on the
    // order of the walk.
    const PixelBlock source = texels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (source.At(x, y) != 0)
                continue;
            // Neighbours wrap round the edges, as in a repeating texture: the left neighbour of
            // column 0 is the last column.
            const uint16_t neighbours[4] = {source.At((x + w - 1) % w, y), source.At((x + 1) % w, y),
                                            source.At(x, (y + h - 1) % h), source.At(x, (y + 1) % h)};
            int count = 0, r = 0, g = 0, b = 0;
            for (uint16_t n : neighbours) {
                if (n == 0)
                    continue;
                ++count;
                r += Red5(n);
                g += Green5(n);
                b += Blue5(n);
            }
            // The average is stored without the alpha bit, so the texel gains a colour but stays
            // transparent. A texel with no coloured neighbour is left at 0, as the fill reaches
            // only one texel far.
            if (count > 0)
                texels.At(x, y) = Pack555(r / count, g / count, b / count);
        }
    }
}

// Each step halves one side, two steps halve both, and larger counts recurse two at a time. With 3
// steps, 64 by 64 first becomes 32 by 64 and then 16 by 32. Sides of 8 or less are kept, except
// that -1 halves both sides down to 1.
bool HalveTexture(int steps, PixelBlock& texels)
{
    if (steps > 2) {
        if (!HalveTexture(steps - 2, texels))
            return false;
        steps = 2;
    }
    const int w = texels.width;
    const int h = texels.height;
    bool halveWidth = false;
    bool halveHeight = false;
    if (steps == 2) {
        halveWidth = w > 8;
        halveHeight = h > 8;
    } else if (steps == 1) {
        halveWidth = w > 8;
        // A single step takes the height only when the width is already too small: 8 by 32 becomes
        // 8 by 16.
        halveHeight = !halveWidth && h > 8;
    } else if (steps == -1) {
        halveWidth = w > 1;
        halveHeight = h > 1;
    }
    if (halveWidth || halveHeight)
        HalveOnce(texels, halveWidth, halveHeight);
    return true;
}

void ReplaceWhite(PixelBlock& pixels, uint16_t white, uint16_t replacement)
{
    // The whole 16-bit value is compared, so white must be given in the block's own format, alpha
    // bit included.
    for (uint16_t& p : pixels.pixels)
        if (p == white)
            p = replacement;
}

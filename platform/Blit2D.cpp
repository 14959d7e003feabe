/*
 * Fills and copies rectangles of 16-bit pixels directly in memory, trimming them to the surfaces
 * first, so callers may pass rectangles that hang over an edge. Right and bottom edges are
 * exclusive. Both functions call FinishAllDrawing before touching pixels, even if clipping then
 * leaves nothing to do.
 */
#include "platform/Blit2D.h"

#include <algorithm>
#include <cstring>

namespace platform {

void FillRect(const Surface565& surface, const PixelRect& rect, uint16_t colour)
{
    FinishAllDrawing();
    const int left = std::max(rect.left, 0), right = std::min(rect.right, surface.width);
    const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, surface.height);
    if (!surface.pixels || left >= right || top >= bottom)
        return;
    for (int y = top; y < bottom; ++y)
        std::fill(surface.Row(y) + left, surface.Row(y) + right, colour);
}

// A null key copies all pixels; otherwise source pixels equal to the key leave the destination
// unchanged.
void Blit(const Surface565& destination, int x, int y, const Surface565& source, const PixelRect& sourceRect,
          const uint16_t* key)
{
    FinishAllDrawing();
    if (!destination.pixels || !source.pixels)
        return;
    // Clip the source rectangle to the source, then the placed rectangle to the destination.
    int sl = sourceRect.left, st = sourceRect.top, sr = sourceRect.right, sb = sourceRect.bottom;
    // Cutting the source's left edge moves the target equally: left -3 at x 10 becomes left 0 at x
    // 13.
    if (sl < 0) {
        x -= sl;
        sl = 0;
    }
    if (st < 0) {
        y -= st;
        st = 0;
    }
    sr = std::min(sr, source.width);
    sb = std::min(sb, source.height);
    if (x < 0) {
        sl -= x;
        x = 0;
    }
    if (y < 0) {
        st -= y;
        y = 0;
    }
    // Needs the final sl and x, so it follows the left and top clipping.
    sr = std::min(sr, sl + (destination.width - x));
    sb = std::min(sb, st + (destination.height - y));
    if (sl >= sr || st >= sb)
        return;
    const int width = sr - sl;
    for (int row = 0; row < sb - st; ++row) {
        const uint16_t* from = source.Row(st + row) + sl;
        uint16_t* to = destination.Row(y + row) + x;
        if (!key) {
            // memmove allows the two spans of a row to overlap.
            std::memmove(to, from, size_t(width) * sizeof(uint16_t));
            continue;
        }
        const uint16_t k = *key;
        for (int i = 0; i < width; ++i)
            if (from[i] != k)
                to[i] = from[i];
    }
}

} // namespace platform

/*
 * Draws a rectangle of a picture at a pane-local point by cutting it first to the picture and then
 * to the pane, and blitting the rest in screen coordinates. Nothing is drawn when no area remains.
 */
#include <algorithm>

#include "framework/Application.h"
#include "framework/Pane.h"
#include "framework/PictureResource.h"
#include "framework/TextureCache.h"

void Pane::DrawPicturePart(const PictureResource* picture, int32_t x, int32_t y, const Rect& part)
{
    if (!gApplication || !picture || !picture->GetSurface())
        return;
    const PixelBlock& pixels = *picture->GetSurface();
    Rect source{std::max(part.left, 0), std::max(part.top, 0), std::min(part.right, pixels.width),
                std::min(part.bottom, pixels.height)};
    int32_t sx = GetBounds().left + x + (source.left - part.left);
    int32_t sy = GetBounds().top + y + (source.top - part.top);
    // Cut to the pane.
    const Rect& clip = GetBounds();
    // What sticks out on the left or top moves source and destination together, so the visible
    // pixels keep their place: with the pane's left edge at 100 and x at -10, ten columns are
    // skipped and drawing starts at 100.
    const int32_t cutLeft = std::max(clip.left - sx, 0);
    const int32_t cutTop = std::max(clip.top - sy, 0);
    source.left += cutLeft;
    source.top += cutTop;
    sx += cutLeft;
    sy += cutTop;
    source.right = std::min(source.right, source.left + (clip.right - sx));
    source.bottom = std::min(source.bottom, source.top + (clip.bottom - sy));
    if (source.right <= source.left || source.bottom <= source.top)
        return;
    const TextureRecord* record = picture->Record();
    gApplication->BlitSurface(sx, sy, pixels, source, record && record->colourKeyed,
                              record ? record->colourKey : 0);
}

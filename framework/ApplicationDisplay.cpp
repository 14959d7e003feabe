// The display as the 2-D path sees it: one RGB565 off-screen surface the size of the screen,
// shown through the platform layer, and the primitives that draw on it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/Application.h"
#include "framework/Pane.h"
#include "framework/PicturePixels.h"
#include "framework/TextureCache.h"
#include "platform/Device3D.h"
#include "render/Renderer.h"

namespace {

void FillClipped(platform::Surface565& s, Rect r, uint16_t pixel)
{
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, s.width);
    r.bottom = std::min(r.bottom, s.height);
    if (!s.pixels || r.left >= r.right || r.top >= r.bottom)
        return;
    // The first row is filled pixel by pixel and copied to the others whole: a window's
    // background is most of the screen, filled at every frame.
    const auto count = static_cast<size_t>(r.right - r.left);
    uint16_t* first = s.Row(r.top) + r.left;
    std::fill_n(first, count, pixel);
    for (int32_t y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(s.Row(y) + r.left, first, count * sizeof(uint16_t));
}

} // namespace

void Application::RestoreSurfaces()
{
    GetTextureCache().RestoreAll();
    if (rootPane_)
        rootPane_->Invalidate();
}

bool Application::RedrawBothBuffers()
{
    // The 2-D display draws into one surface that is copied out, so there is nothing to repeat;
    // the 3-D device takes this over when it flips pages.
    return false;
}

void Application::FillRect(const Rect& rect, uint16_t pixel)
{
    if (drawing3D_ && gRenderer) {
        gRenderer->DrawRect2D(rect, pixel);
        return;
    }
    Rect r = rect;
    if (r.right < screenWidth_)
        ++r.right;
    if (r.bottom < screenHeight_)
        ++r.bottom;
    FillClipped(frame_.View(), r, pixel);
}

void Application::FrameRect(const Rect& rect, uint16_t pixel)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const int32_t r = rect.right - 1, b = rect.bottom - 1;
    if (r == rect.left || b == rect.top) {
        // No inside: the frame is the whole rectangle.
        if (drawing3D_ && gRenderer)
            gRenderer->DrawLine2D(rect.left, rect.top, r, b, pixel, 1);
        else
            FillClipped(frame_.View(), rect, pixel);
        return;
    }
    DrawLine(rect.left, rect.top, r, rect.top, pixel, 1);
    DrawLine(r, rect.top, r, b, pixel, 1);
    DrawLine(r, b, rect.left, b, pixel, 1);
    DrawLine(rect.left, b, rect.left, rect.top, pixel, 1);
}

void Application::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel, int32_t width)
{
    if (drawing3D_ && gRenderer) {
        gRenderer->DrawLine2D(x1, y1, x2, y2, pixel, width);
        return;
    }
    platform::Surface565& s = frame_.View();
    const int32_t w = std::max(width, 1);
    const int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int32_t err = dx + dy;
    int32_t x = x1, y = y1;
    while (x != x2 || y != y2) {
        FillClipped(s, Rect{x - w / 2, y - w / 2, x - w / 2 + w, y - w / 2 + w}, pixel);
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void Application::BlitSurface(int32_t x, int32_t y, const PixelBlock& source, const Rect& sourceRect,
                              bool keyed, uint16_t key)
{
    // On the 3-D display the device still holds what was drawn before the blit (a pane's fill
    // under its pictures): it goes down first, so that the frame keeps the drawing order.
    if (drawing3D_ && device3D_)
        device3D_->Flush();
    platform::Surface565& s = frame_.View();
    Rect src = sourceRect;
    src.left = std::max(src.left, 0);
    src.top = std::max(src.top, 0);
    src.right = std::min(src.right, source.width);
    src.bottom = std::min(src.bottom, source.height);
    x += src.left - sourceRect.left;
    y += src.top - sourceRect.top;
    // The part of the source that lands on the screen, worked out once, then copied row by row.
    const int64_t left = std::max<int64_t>(src.left, int64_t{src.left} - x);
    const int64_t right = std::min<int64_t>(src.right, int64_t{src.left} + s.width - x);
    const int64_t top = std::max<int64_t>(src.top, int64_t{src.top} - y);
    const int64_t bottom = std::min<int64_t>(src.bottom, int64_t{src.top} + s.height - y);
    if (!s.pixels || left >= right || top >= bottom)
        return;
    const auto count = static_cast<size_t>(right - left);
    for (int64_t sy = top; sy < bottom; ++sy) {
        const uint16_t* from = source.pixels.data() +
                               static_cast<size_t>(sy) * static_cast<size_t>(source.width) +
                               static_cast<size_t>(left);
        uint16_t* to = s.Row(static_cast<int32_t>(y + (sy - src.top))) + (x + (left - src.left));
        if (!keyed) {
            std::copy_n(from, count, to);
            continue;
        }
        for (size_t i = 0; i < count; ++i)
            if (from[i] != key)
                to[i] = from[i];
    }
}

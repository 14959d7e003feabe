/*
 * Holds a pixel rectangle with helpers that shift, resize or copy it, without checking the order
 * of its sides.
 */
#pragma once
#include <cstdint>

// Screen pixels; right and bottom are the first column and row outside.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    // With left 0 and right 10, x may be 9 but not 10.
    bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Rect&) const = default;
};

inline void ShiftRect(Rect& r, int32_t dx, int32_t dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

// Negative amounts shrink.
inline void GrowRect(Rect& r, int32_t dx, int32_t dy)
{
    // Both sides move, so a dx of 3 widens the rectangle by 6.
    r.left -= dx;
    r.right += dx;
    r.top -= dy;
    r.bottom += dy;
}

inline void CopyRectangle(const Rect& source, Rect& destination)
{
    destination = source;
}

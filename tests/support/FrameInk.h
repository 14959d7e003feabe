#pragma once
#include <cstdint>

#include "platform/Surface.h"

// How many pixels of the frame's box (left and top within, right and bottom beyond) differ from
// the background colour: the ink of text or lines drawn on a plain ground.
inline int InkIn(const platform::Surface565& f, int left, int top, int right, int bottom, uint16_t background)
{
    int ink = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            ink += f.Row(y)[x] != background;
    return ink;
}

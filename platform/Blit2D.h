#pragma once
#include <cstdint>

#include "platform/Device3D.h"
#include "platform/Surface.h"

namespace platform {

// 2-D drawing on 16-bit surfaces. Both finish every device's queued drawing first, so that 2-D and
// 3-D drawing land in the order they were asked for.

// Fills the rectangle, clipped to the surface.
void FillRect(const Surface565& surface, const PixelRect& rect, uint16_t colour);

// Copies source rectangle to (x, y) of the destination, clipped to both surfaces. With a key, source
// pixels equal to it are not copied.
void Blit(const Surface565& destination, int x, int y, const Surface565& source, const PixelRect& sourceRect,
          const uint16_t* key);

} // namespace platform

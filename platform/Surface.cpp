#include "platform/Surface.h"

#include <algorithm>

namespace platform {

void SurfaceBuffer::Resize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    storage_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    view_.pixels = storage_.empty() ? nullptr : storage_.data();
    view_.width = width;
    view_.height = height;
    view_.pitch = width;
}

void SurfaceBuffer::Fill(uint16_t colour)
{
    std::fill(storage_.begin(), storage_.end(), colour);
}

} // namespace platform

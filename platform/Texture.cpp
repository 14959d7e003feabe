#include "platform/Texture.h"

#include "platform/Device3D.h"

namespace platform {

bool Texture::Create(int width, int height)
{
    FinishAllDrawing();
    texels_.clear();
    width_ = height_ = 0;
    if (width < 1 || height < 1 || width > kMaxTextureSize || height > kMaxTextureSize)
        return false;
    texels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    width_ = width;
    height_ = height;
    return true;
}

Texture::~Texture()
{
    FinishAllDrawing();
}

uint16_t* Texture::Lock()
{
    FinishAllDrawing();
    return texels_.data();
}

} // namespace platform

#include "platform/Texture.h"

#include "platform/Device3D.h"

namespace platform {

bool Texture::Create(int width, int height)
{
    FinishAllDrawing();
    texels_.clear();
    width_ = height_ = 0;
    opacityKnown_ = false;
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
    opacityKnown_ = false;
    return texels_.data();
}

bool Texture::IsOpaque() const
{
    if (!opacityKnown_) {
        opaque_ = true;
        for (uint16_t texel : texels_)
            if (!(texel & 0x8000)) {
                opaque_ = false;
                break;
            }
        opacityKnown_ = true;
    }
    return opaque_;
}

} // namespace platform

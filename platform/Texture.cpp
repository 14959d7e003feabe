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
    // One spare texel past the last: the device's eight-lane fetch reads 32 bits at a texel.
    texels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) + 1, 0);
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
        const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
        for (size_t i = 0; i < count; ++i)
            if (!(texels_[i] & 0x8000)) {
                opaque_ = false;
                break;
            }
        opacityKnown_ = true;
    }
    return opaque_;
}

} // namespace platform

/*
 * Loads the font's picture with LoadPictureWithBlackKey, ignoring the last two arguments.
 */
#include "render/FontTexture.h"

FontTexture::~FontTexture() = default;

bool FontTexture::Load(uint32_t kind, uint32_t number, int32_t, int32_t)
{
    return LoadPictureWithBlackKey(*this, kind, number);
}

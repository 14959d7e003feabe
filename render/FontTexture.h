#pragma once
#include "framework/PictureResource.h"

// A bitmap font's picture: black glyphs on white, loaded as a plain picture whose black is
// see-through, so that only the white background is copied from it.
class FontTexture : public PictureResource {
  public:
    ~FontTexture() override;
    bool Load(uint32_t kind, uint32_t number, int32_t detail, int32_t spare) override;
};

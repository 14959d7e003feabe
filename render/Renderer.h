#pragma once
#include <cstdint>

#include "framework/RootObject.h"

// The 3-D drawing context. Exists only while a 3-D display does; everything that draws through it
// tests gRenderer first.
class Renderer : public RootObject {
  public:
    Renderer();
    ~Renderer() override;

    // ---- What the texture loader reads and reports
    // The colour-scale factors (red, green, blue): the tint of newly loaded textures.
    void GetColorScale(float out[3]) const;
    void SetColorScale(float r, float g, float b);
    // How many halvings every newly loaded texture gets (the texture detail step-down).
    int32_t GetTextureSerial() const { return textureSerial_; }
    void SetTextureSerial(int32_t halvings) { textureSerial_ = halvings; }
    // Set when a texture failed to load after its bitmap was read: texture memory runs short.
    bool IsTextureLoaded() const { return textureLoadFailed_ != 0; }
    void MarkTextureLoaded() { textureLoadFailed_ = 1; }
    void ClearTextureLoaded() { textureLoadFailed_ = 0; }
    // Larger textures are halved until they fit.
    int32_t MaxTextureSize() const { return maxTextureSize_; }
    void SetMaxTextureSize(int32_t size) { maxTextureSize_ = size; }
    // The device takes mip-mapped textures only when both capabilities are there.
    bool TakesMipMaps() const { return textureCaps_[0] != 0 && textureCaps_[1] != 0; }

  private:
    float colorScale_[3] = {1.0f, 1.0f, 1.0f};
    int32_t textureSerial_ = 0;
    uint8_t textureLoadFailed_ = 0;
    int32_t maxTextureSize_ = 256;
    uint8_t textureCaps_[2] = {0, 0};
};

extern Renderer* gRenderer;

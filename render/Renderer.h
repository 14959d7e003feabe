#pragma once
#include <cstdint>

#include "framework/Rect.h"
#include "framework/RootObject.h"

class PString;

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

    // Hands the display's video memory and texture capability to the client's detail-level choice.
    void ReportVideoMemory();

    // Starts a frame; false when the surfaces are lost and nothing can be drawn.
    bool BeginFrame(int32_t flags);
    // Finishes the frame and shows it.
    void EndFrame();
    // Where the following drawing goes, in screen pixels.
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void DrawCursor(int32_t x, int32_t y);
    void ShowCursor(bool show);
    void DrawRect2D(const Rect& rect, uint16_t pixel);
    void DrawLine2D(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel, int32_t width);
    // align: 0 centred, 1 right, any other value left; y is the baseline.
    void DrawText(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font, uint8_t r,
                  uint8_t g, uint8_t b);
    // Pixel width of a text in the renderer's font; 0 for a null text.
    int32_t TextWidth(const PString* text, int32_t font) const;

  private:
    float colorScale_[3] = {1.0f, 1.0f, 1.0f};
    int32_t textureSerial_ = 0;
    uint8_t textureLoadFailed_ = 0;
    int32_t maxTextureSize_ = 256;
    uint8_t textureCaps_[2] = {0, 0};
};

extern Renderer* gRenderer;

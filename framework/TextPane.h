#pragma once
#include <cstdint>

#include "framework/PString.h"
#include "framework/Pane.h"

// One line of static text, optionally with a drop shadow.
class TextPane : public Pane {
  public:
    static constexpr int32_t kHeight = 15;

    // Places the pane 15 pixels high with the text (none when null).
    void PlaceWithText(Pane* parent, int32_t x, int32_t y, int32_t width, const char* text);
    void PlaceWithResource(Pane* parent, int32_t x, int32_t y, int32_t width, int id);
    void SetText(const char* text);
    void SetTextResource(int id);
    void SetTextColour(uint8_t r, uint8_t g, uint8_t b);
    // -1 left, 0 centred, above 0 right.
    void SetAlignment(int32_t alignment) { alignment_ = alignment; }
    const PString& Text() const { return text_; }
    void Draw() override;

    // Set directly by the owners.
    uint8_t shadowRed = 0, shadowGreen = 0, shadowBlue = 0;
    uint8_t shadowOn = 0;
    uint8_t fillBackground = 1;
    int32_t font = 0;

  private:
    PString255 text_;
    uint8_t red_ = 255, green_ = 255, blue_ = 255;
    int32_t alignment_ = -1;
};

#pragma once
#include <cstdint>

#include "framework/RadioButton.h"

class PictureResource;

// A radio button of the play-mode dialog: an off and an on picture, its caption centred near the
// bottom edge, dark red when on, black when off, grey when disabled.
class CaptionedRadioButton : public RadioButton {
  public:
    static constexpr uint32_t kOffPicture = 10030;
    static constexpr uint32_t kOnPicture = 10031;

    ~CaptionedRadioButton() override;
    // Sized by the off picture (a plain 120 by 40 without it).
    void Setup(RadioGroup* group, int captionId, Pane* parent, int32_t x, int32_t y, int32_t command);
    void Draw() override;
    // The caption's colour as drawn now.
    void CaptionColour(uint8_t& r, uint8_t& g, uint8_t& b) const;

  private:
    PictureResource* pictures_[2] = {nullptr, nullptr};
};

#pragma once
#include <cstdint>

#include "framework/Pane.h"

class PicturePane;

// The start picture: a black screen that shows one picture after a pause, fading it in through
// the display's gamma, and fades it out when dismissed or after its time is up.
class TitlePane : public Pane {
  public:
    // The picture stays black this long after creation (ms).
    static constexpr uint32_t kBlackTime = 4500;
    // Brightness rises by 1 in this many ms.
    static constexpr float kFadeInTime = 450.0f;
    // After the black pause the picture shows this long before the pane dismisses itself (ms).
    static constexpr uint32_t kShowTime = 6000;
    // The fade out (ms).
    static constexpr uint32_t kFadeOutTime = 250;

    TitlePane(int32_t pictureId, bool secondPicture);
    ~TitlePane() override;

    // By the user the title music stops too. A picture already showing fades out; before it
    // shows the pane is finished at once.
    void Dismiss(bool byUser);
    void Idle() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

    bool IsFinished() const { return finished_ != 0; }
    bool IsFading() const { return fading_ != 0; }
    bool IsPictureShowing() const;
    // The brightness factor last handed to the display.
    float Brightness() const { return brightness_; }

  private:
    void ApplyBrightness(float brightness);

    PicturePane* picture_ = nullptr;
    uint32_t creationTime_ = 0;
    uint32_t fadeStart_ = 0;
    uint8_t fading_ = 0;
    uint8_t finished_ = 0;
    uint8_t secondPicture_ = 0;
    float brightness_ = 0.0f;
};

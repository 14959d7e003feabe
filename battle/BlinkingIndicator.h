#pragma once
#include <cstdint>

#include "framework/Pane.h"

class PictureResource;

// A control-panel light that shows its first picture for 1.3 s and its second for 0.4 s, over
// and over, while it is enabled; disabled it is a plain pane.
class BlinkingIndicator : public Pane {
  public:
    ~BlinkingIndicator() override;
    // Loads the two pictures and places the pane at the first one's size.
    void Init(Pane* parent, int32_t x, int32_t y, uint32_t firstId, uint32_t secondId);
    // Either way the cycle starts again; only an enabled light idles, at every step.
    void SetEnabled(bool enabled) override;
    // Moves the cycle on by the Application's frame delta.
    void Idle() override;
    // Moves the cycle on by the milliseconds.
    void Advance(uint32_t ms);
    void Draw() override;

    bool ShowsSecondPicture() const { return IsEnabled() && phase_ > kFirstMs; }
    int32_t Phase() const { return phase_; }

    static constexpr int32_t kFirstMs = 1300;
    static constexpr int32_t kCycleMs = 1700;

  private:
    PictureResource* first_ = nullptr;
    PictureResource* second_ = nullptr;
    int32_t phase_ = 0;
};

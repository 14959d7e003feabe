#pragma once
#include <cstdint>

#include "framework/PString.h"
#include "framework/Pane.h"

// A small centred box that shows itself after half a second of a long operation and animates
// dots after its text. It runs inside computations that do not return to the main loop, so it
// draws (and keeps the window alive) itself.
class WaitIndicator : public Pane {
  public:
    static constexpr uint32_t kShowAfterMs = 500;
    static constexpr uint32_t kStepMs = 800;
    static constexpr int32_t kPhases = 6;

    // Places the box in the middle of the parent and hides the parent until the box shows.
    void Setup(Pane* parent, int id);
    // Called by the client during a long computation.
    void Idle() override;
    void Draw() override;

    bool IsShown() const { return shown_ != 0; }
    int32_t Phase() const { return phase_; }
    const PString& Text() const { return text_; }

  private:
    uint32_t lastTime_ = 0;
    int32_t phase_ = 0;
    int32_t textX_ = 0;
    int32_t textY_ = 25;
    PString63 text_;
    uint8_t shown_ = 0;
};

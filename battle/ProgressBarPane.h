#pragma once
#include <cstdint>

#include "framework/Pane.h"

// The bar that shows how far the computed minute has come while it blocks the main loop: its
// plain background and, once the value is above 1, a blue bar from one pixel inside its left, top
// and bottom edges to x = value. Value and maximum are in pixels; the maximum is the room inside
// the one-pixel border.
class ProgressBarPane : public Pane {
  public:
    // Placed on the root pane, centred across the screen a little above the 90-pixel control
    // panel, so that it stands over the battlefield at every screen size; hidden at first.
    void PlaceForScreen(Pane* root, int32_t screenWidth, int32_t screenHeight);
    // Where PlaceForScreen puts the pane on a screen of the size.
    static Rect BoundsForScreen(int32_t screenWidth, int32_t screenHeight);
    // Stores the value and redraws when it changed.
    void SetValue(int32_t value);
    int32_t Value() const { return value_; }
    int32_t Maximum() const { return maximum_; }
    void Draw() override;

    // The width of the bar's room on a screen: three eighths of its width (300 pixels at 800, 384
    // at 1,024).
    static int32_t MaximumForScreen(int32_t screenWidth) { return screenWidth * 3 / 8; }
    static constexpr int32_t kHeight = 14;
    // From the bottom of the pane to the top of the control panel.
    static constexpr int32_t kGapAbovePanel = 24;
    static constexpr int32_t kControlPanelHeight = 90;

  private:
    int32_t value_ = 0;
    int32_t maximum_ = 0;
};

#pragma once
#include <cstdint>

#include "framework/Pane.h"
#include "framework/PictureButtons.h"

// The alert box: a framed modal window that tells the Game when it goes, however it is deleted.
class AlertWindow : public Pane {
  public:
    ~AlertWindow() override;
    // The frame and the box around the text area.
    void Draw() override;
};

// An alert's button: restores the screen mode from before the alert (which deletes the window
// and the button with it), then sends its command to the Game.
class AlertButton : public PictureStripButton {
  public:
    void Setup(uint32_t pictureId, int32_t style, Pane* parent, int32_t x, int32_t y, int32_t command,
               int32_t screenMode);
    void Fire() override;

  private:
    int32_t screenMode_ = 0;
};

#pragma once
#include "framework/ButtonControl.h"

// A button that Enter can press when it is the default, and that may send a second command to
// its parent when released.
class PushButton : public ButtonControl {
  public:
    PushButton() = default;
    ~PushButton() override;

    // Draws nothing of its own: the look comes from the pane behind it or from a subclass.
    void Draw() override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;
    // Shows the button pressed (for 140 ms with pause) and fires it, as a click would.
    void Press(bool pause) override;
    virtual void SetSecondCommand(int32_t code) { secondCommand_ = code; }

    // Enter presses the newest visible default button.
    void MakeDefault();

  protected:
    int32_t secondCommand_ = -1;
    uint8_t isDefault_ = 0;
};

// A push button that draws itself: a raised plate with its caption, sunk while held.
class CaptionButton : public PushButton {
  public:
    void Draw() override;
};

#pragma once
#include "framework/PicturePane.h"

// What the player of an e-mail game does next, on the main screen after their orders. The click
// that closes it opens the save pane for the turn file; deleting it otherwise (the screen
// rebuilt, the program leaving) opens nothing.
class EmailInstructionsWindow : public ClickAwayWindow {
  public:
    ~EmailInstructionsWindow() override;

    // Builds the window in the middle of the screen: a dark red frame round the title and the
    // four lines.
    void Build();
    void Draw() override;
    void ClickOutside() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

  private:
    uint8_t clicked_ = 0;
};

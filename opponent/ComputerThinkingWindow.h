#pragma once

#include "framework/Pane.h"

// The window that shows the computer player's progress while it plans its turn.
class ComputerThinkingWindow : public Pane {
  public:
    ComputerThinkingWindow() = default;
    ~ComputerThinkingWindow() override = default;

    // How far the bar moves at each planning step, and how far it has come (0 to 1).
    float step = 0.0f;
    float progress = 0.0f;
};

#pragma once
#include <cstdint>

#include "framework/FramePacer.h"
#include "framework/Pane.h"

// The window that shows the computer player's progress while it plans its turn: a line of text
// and a bar that the planning steps move on.
class ComputerThinkingWindow : public Pane {
  public:
    ComputerThinkingWindow() = default;
    ~ComputerThinkingWindow() override = default;

    // Each Advance moves the bar by a 1 / n share.
    void SetStepCount(int32_t n);
    // Moves the bar one step (never past the end) and shows it: one frame drawn as the player at
    // this machine sees the battle, and the sound service run once. A frame costs more than most
    // planning steps, so after the first one a frame is drawn only when about a tenth of a second
    // has passed since the last, or when the bar is full.
    void Advance();
    // One Advance worth n steps.
    void AdvanceBy(int32_t n);
    // The background, the bar's outline and, once it has moved, its filled and empty parts.
    void Draw() override;

    // How far the bar moves at each planning step, and how far it has come (0 to 1).
    float step = 1.0f;
    float progress = 0.0f;
    // Paces the bar's frames; ShowComputerThinking restarts it.
    FramePacer pacer;
};

// Places the window centred in the parent (16 pixels in from each side), gives it the colour,
// lays the "thinking" text on it and draws it once with an empty bar.
void ShowComputerThinking(ComputerThinkingWindow* window, Pane* parent, uint16_t colour);

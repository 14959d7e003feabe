#pragma once
#include <cstdint>

#include "framework/PicturePane.h"

// The battle screen's list of keys: two columns over a tiled background, in front of the 3-D
// view. The Battlefield keeps the one open window; a click on it closes it.
class KeyHelpWindow : public TiledPicturePane {
  public:
    static constexpr int32_t kWidth = 640;
    static constexpr int32_t kHeight = 384;
    static constexpr int32_t kRows = 26;
    static constexpr int32_t kBackground = 11281;
    static constexpr int32_t kFirstText = 1200;

    ~KeyHelpWindow() override;
    // Places the window in the parent: centred across, two thirds down the room left.
    void Open(Pane* parent);
    void Draw() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

  protected:
    // Each line goes through here, so that a test can see it.
    virtual void KeyLine(const PString& text, int32_t x, int32_t y, int32_t align, uint8_t r, uint8_t g,
                         uint8_t b);
};

// Whether the screen now belongs to the other player's set-up: the battle view then hides what
// the local player must not see.
bool IsOpponentsTurnShown();

#pragma once
#include <cstdint>

#include "framework/ButtonControl.h"

class PictureResource;

// The control panel's play and pause button. Its four pictures: 1 playing, 2 paused at the end,
// 3 paused in its second state, 4 paused. A click plays while paused and pauses while playing; a
// click on a finished, paused replay does nothing.
class PlayButton : public ButtonControl {
  public:
    ~PlayButton() override;
    // Loads the four pictures (0 loads none) and places the button at the first one's size.
    void Init(Pane* parent, int32_t x, int32_t y, const uint32_t pictureIds[4]);
    void Fire() override;
    void Draw() override;
    // The control panel idles the button every half second: each idle is one blink.
    void Idle() override;
    // Flips the second state and redraws; while playing with it now set, the replay pane redraws.
    void Toggle();

    // Which picture (1..4) the button shows for the playback mode, or 0 for none.
    static int32_t PictureFor(bool playing, bool finished, bool secondState);
    int32_t CurrentPicture() const;

  private:
    PictureResource* pictures_[4] = {nullptr, nullptr, nullptr, nullptr};
    uint8_t secondState_ = 0;
};

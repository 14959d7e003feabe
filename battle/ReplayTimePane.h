#pragma once
#include <cstdint>

#include "framework/Pane.h"

class PString;

// The control panel's clock of the replay: whole seconds of the minute shown as "0:ss".
class ReplayTimePane : public Pane {
  public:
    // Stores the seconds and redraws when they changed.
    void SetValue(int32_t seconds);
    int32_t Value() const { return value_; }
    void Draw() override;

    // "0:" and the seconds capped at 60, two digits: 7 is "0:07", 65 is "0:60".
    static void FormatTime(int32_t seconds, PString& out);
    // Where the text's baseline starts, and its colour.
    static constexpr int32_t kTextX = 2;
    static constexpr int32_t kTextY = 9;

  private:
    int32_t value_ = 0;
};

#pragma once
#include <cstdint>

#include "framework/PString.h"
#include "framework/RootObject.h"

// A text asked for during a frame, drawn over the finished picture at the frame's end.
class TextLabel : public RootObject {
  public:
    ~TextLabel() override;

    PString255 text;
    int32_t x = 0;
    int32_t y = 0; // baseline
    int32_t align = 0;
    int32_t font = 0;
    uint8_t red = 0, green = 0, blue = 0;
};

#pragma once
#include <cstdint>

#include "framework/RootObject.h"

// A point a spotter could bring fire down on, with what it is worth and how well it is seen.
// The spotter planning makes them as one array and frees them together.
class FirePoint : public RootObject {
  public:
    float x = 0.0f;
    float y = 0.0f;
    float value = 0.0f;
    float score = 0.0f;
    uint8_t fromSecondValue = 0;
    uint8_t sightKnown = 0;
    uint8_t sight = 0;
};

#pragma once
#include "framework/RootObject.h"

// A box around a drawn object: its centre and half extents in metres. Units are boxes so that
// the drawing can skip what lies outside the view.
class BoundingBox : public RootObject {
  public:
    BoundingBox() = default;
    ~BoundingBox() override;

    float centreX = 0.0f;
    float centreY = 0.0f;
    float centreZ = 0.0f;
    float halfX = 0.0f;
    float halfY = 0.0f;
    float halfZ = 0.0f;
};

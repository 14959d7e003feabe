#pragma once
#include "framework/RootObject.h"

// A box around a drawn object: its centre and half extents in metres, in the model space of the
// renderer's current matrix. Drawing asks it first, to skip what lies outside the view and to draw
// what lies wholly inside without per-triangle tests.
class BoundingBox : public RootObject {
  public:
    BoundingBox() = default;
    ~BoundingBox() override;

    // An object of footprint sizeX by sizeY around (x, y), rising height above groundZ. The box
    // is made a little larger than the object (by 2/1.9) on every side.
    void Set(float x, float y, float groundZ, float sizeX, float sizeY, float height);
    // Whether any of the box can be seen through the current matrix and projection; partlyOutside,
    // when asked, says whether some of it lies outside the view. Nothing is visible without a
    // renderer.
    bool IsVisible(bool* partlyOutside = nullptr) const;

    float centreX = 0.0f;
    float centreY = 0.0f;
    float centreZ = 0.0f;
    float halfX = 0.0f;
    float halfY = 0.0f;
    float halfZ = 0.0f;
};

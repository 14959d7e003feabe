/*
 * Builds a slightly enlarged box around an object and asks the renderer how it lies against the
 * view.
 */
#include "render/BoundingBox.h"

#include "render/Renderer.h"

BoundingBox::~BoundingBox() = default;

void BoundingBox::Set(float x, float y, float groundZ, float sizeX, float sizeY, float height)
{
    // Half the size plus a margin of about 5 per cent, worked in double precision.
    constexpr double kHalfWithMargin = 1.0 / 1.9;
    centreX = x;
    centreY = y;
    centreZ = static_cast<float>(double(groundZ) + double(height) * 0.5);
    // A sizeX of 19 gives a halfX of 10, not 9.5.
    halfX = static_cast<float>(double(sizeX) * kHalfWithMargin);
    halfY = static_cast<float>(double(sizeY) * kHalfWithMargin);
    halfZ = static_cast<float>(double(height) * kHalfWithMargin);
}

bool BoundingBox::IsVisible(bool* partlyOutside) const
{
    // Without a renderer the result is -1: not visible and partly outside.
    const int32_t r = gRenderer ? gRenderer->ClassifyBox(centreX, centreY, centreZ, halfX, halfY, halfZ) : -1;
    if (partlyOutside)
        *partlyOutside = r <= 0;
    return r >= 0;
}

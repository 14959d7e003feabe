// Where a 3-D point shows on screen, for labels and screen positions of map points.
#include "render/Renderer.h"

namespace {

// Whether value lies within centre +/- half (edges inside); with clamp an outside value moves onto
// the edge it crossed.
bool InsideSpan(float& value, float centre, float half, bool clamp)
{
    const float low = centre - half;
    const float high = centre + half;
    if (value < low) {
        if (clamp)
            value = low;
        return false;
    }
    if (value > high) {
        if (clamp)
            value = high;
        return false;
    }
    return true;
}

} // namespace

bool Renderer::ProjectPoint(float* x, float* y, float z, bool clamp) const
{
    float vx = *x, vy = *y, depth = z;
    TransformPoint(vx, vy, depth);
    float sx = 0.0f, sy = 0.0f;
    // A point in the camera plane has no projection; it reports (0, 0) and is never on screen.
    if (depth != 0.0f) {
        sx = viewCentreX + vx * xProjection / depth * viewHalfWidth;
        sy = viewCentreY - vy * yProjection / depth * viewHalfHeight;
    }
    const bool insideX = InsideSpan(sx, viewCentreX, viewHalfWidth, clamp);
    const bool insideY = InsideSpan(sy, viewCentreY, viewHalfHeight, clamp);
    *x = sx;
    *y = sy;
    return depth > 0.0f && insideX && insideY;
}

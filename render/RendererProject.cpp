// Where a 3-D point shows on screen, for labels and screen positions of map points, and where a box
// lies against the view volume, for skipping what cannot be seen.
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

int32_t Renderer::ClassifyBox(float centreX, float centreY, float centreZ, float halfX, float halfY,
                              float halfZ) const
{
    const float(&m)[4][4] = currentMatrix->m;
    const bool farTest = !depthWriteDisabled;
    // One bit a plane: failedByAll keeps the planes every corner so far lies outside of,
    // failedByAny those some corner does.
    unsigned failedByAll = 0x3F;
    unsigned failedByAny = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const float x = (corner & 1) ? centreX + halfX : centreX - halfX;
        const float y = (corner & 2) ? centreY + halfY : centreY - halfY;
        const float z = (corner & 4) ? centreZ + halfZ : centreZ - halfZ;
        const float vx = (x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]) * xProjection;
        const float vy = (x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]) * yProjection;
        const float depth = -(x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]);
        const float scaled = depth * depthScale + depthOffset;
        // Strict: a corner exactly on a plane is outside it.
        const unsigned failed = unsigned(!(-depth < vx)) | unsigned(!(vx < depth)) << 1 |
                                unsigned(!(-depth < vy)) << 2 | unsigned(!(vy < depth)) << 3 |
                                unsigned(!(0.0f < scaled)) << 4 | unsigned(farTest && !(scaled < depth)) << 5;
        failedByAll &= failed;
        failedByAny |= failed;
    }
    if (failedByAll != 0)
        return -1;
    return failedByAny != 0 ? 0 : 1;
}

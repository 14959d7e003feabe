/*
 * Keeps a separate camera position, angle and view level per side and answers distance and scale
 * queries from them. SetCamera stores the values; the query methods read those of whichever side
 * ViewedSide reports, so switching sides changes their results without another SetCamera call.
 * DistanceToEdge ignores the camera and works from the map's size alone.
 */
#include <algorithm>
#include <cmath>

#include "battle/GameContext.h"
#include "framework/Application.h"
#include "map/Battlefield.h"
#include "units/Geometry.h"

SideNumber Battlefield::ViewedSide()
{
    return gGameContext ? gGameContext->ViewedSide() : kAxisSide;
}

void Battlefield::SetCamera(SideNumber side, float x, float y, float angle, int32_t viewLevel)
{
    cameraX_[side] = x;
    cameraY_[side] = y;
    viewAngle_[side] = angle;
    viewLevel_[side] = viewLevel;
}

// Despite its name, the result grows as the point gets nearer: it is screen width over scaled
// distance, and 0 without an application.
float Battlefield::ViewDistanceTo(float x, float y, float z) const
{
    const SideNumber side = ViewedSide();
    const auto c = static_cast<float>(std::cos(-viewAngle_[side]));
    const auto s = static_cast<float>(std::sin(-viewAngle_[side]));
    // Only one rotated axis counts, so sideways offset is ignored; at angle 0 this is just |x -
    // cameraX_|.
    const float along = std::fabs((x - cameraX_[side]) * c - (y - cameraY_[side]) * s);
    const float above = std::fabs(cameraHeight_ - z);
    float d = std::max(along, above) * cameraDistanceFactor_;
    if (d < 0.0001f)
        d = 0.0001f;
    const float displayWidth = gApplication ? static_cast<float>(gApplication->ScreenWidth()) : 0.0f;
    return displayWidth / d;
}

float Battlefield::CameraScaleAt(float x, float y) const
{
    const int32_t level = viewLevel_[ViewedSide()];
    if (level == 5)
        return 0.6f;
    if (level == 6)
        return 0.85f;
    if (level >= 7)
        return 1.0f;
    // Lower levels scale inversely with nearness; the clamp bounds the result to about 0.115 to
    // 0.958.
    float p = ViewDistanceTo(x, y, 0.0f);
    if (p < 0.024f)
        p = 0.024f;
    else if (p > 0.2f)
        p = 0.2f;
    return 0.023f / p;
}

float Battlefield::DistanceFromCamera(float x, float y, float z, float& distanceFactor) const
{
    const SideNumber side = ViewedSide();
    // Handed back separately; the returned distance is not multiplied by it.
    distanceFactor = cameraDistanceFactor_;
    const float dz = z - cameraHeight_, dx = x - cameraX_[side], dy = y - cameraY_[side];
    return std::sqrt(dz * dz + dx * dx + dy * dy);
}

void Battlefield::DistanceToEdge(float x, float y, int32_t edge, float& firstBearing, float& secondBearing,
                                 float& distance) const
{
    const float w = widthMetres_, h = heightMetres_;
    // Masking wraps the index, so 4 means edge 0 and -1 means edge 3.
    switch (edge & 3) {
    case 0:
        distance = x;
        firstBearing = HeadingDegrees(0.0f - x, h - y);
        secondBearing = HeadingDegrees(0.0f - x, 0.0f - y);
        break;
    case 1:
        distance = h - y;
        firstBearing = HeadingDegrees(w - x, h - y);
        secondBearing = HeadingDegrees(0.0f - x, h - y);
        break;
    case 2:
        distance = w - x;
        firstBearing = HeadingDegrees(w - x, 0.0f - y);
        // The added full turn keeps the direction but can push this bearing past 360.
        secondBearing = HeadingDegrees(w - x, h - y) + 360.0f;
        break;
    default:
        distance = y;
        firstBearing = HeadingDegrees(0.0f - x, 0.0f - y);
        secondBearing = HeadingDegrees(w - x, 0.0f - y);
        break;
    }
}

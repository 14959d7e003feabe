#include "units/Geometry.h"

#include <cmath>

float HeadingDegrees(float dx, float dy)
{
    if (dx == 0.0f)
        return dy < 0.0f ? 270.0f : 90.0f;
    const float a = static_cast<float>(std::atan(static_cast<double>(dy) / dx) * 57.29577951471995);
    if (dx < 0.0f)
        return a + 180.0f;
    if (a >= 0.0f)
        return a;
    // A hair below the axis rounds up to a whole turn, which is the heading 0.
    const float h = a + 360.0f;
    return h >= 360.0f ? 0.0f : h;
}

float RelativeBearing(float facing, float x0, float y0, float x1, float y1, bool absolute)
{
    if (facing < 0.0f)
        facing += static_cast<float>(static_cast<int32_t>(-facing / 360.0f) + 1) * 360.0f;
    else if (facing >= 360.0f)
        facing -= static_cast<float>(static_cast<int32_t>(facing / 360.0f)) * 360.0f;
    float d = facing - HeadingDegrees(x1 - x0, y1 - y0);
    if (!absolute) {
        if (d > 180.0f)
            d -= 360.0f;
        else if (d < -180.0f)
            d += 360.0f;
        return d;
    }
    d = std::fabs(d);
    return d > 180.0f ? 360.0f - d : d;
}

float Wrap360(float angle)
{
    angle = std::fmod(angle, 360.0f);
    if (angle < 0.0f)
        angle += 360.0f;
    // A tiny negative angle rounds up to a whole turn.
    return angle >= 360.0f ? 0.0f : angle;
}

float WrapHalfTurn(float angle)
{
    angle = std::fmod(angle, 360.0f);
    if (angle > 180.0f)
        angle -= 360.0f;
    else if (angle <= -180.0f)
        angle += 360.0f;
    return angle;
}

void ScaleByRangeFalloff(float& value, float distance, float range)
{
    if (distance >= range) {
        value = 0.0f;
        return;
    }
    const float r = distance / range;
    value *= 1.0f - 2.649f * r + 2.991f * r * r - 1.34f * r * r * r;
}

bool IsBasicTerrainType(int32_t type)
{
    if (type == 9 || type == 19 || type == 25)
        return false;
    return type < 35;
}

int32_t SeasonOfDate(int32_t date)
{
    switch (date % 100) {
    case 12:
    case 1:
    case 2:
        return 3;
    case 3:
    case 4:
    case 5:
        return 0;
    case 6:
    case 7:
    case 8:
        return 1;
    case 9:
    case 10:
    case 11:
        return 2;
    default:
        return 0;
    }
}

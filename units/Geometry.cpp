#include "units/Geometry.h"

#include <cmath>

float HeadingDegrees(float dx, float dy)
{
    if (dx == 0.0f)
        return dy < 0.0f ? 270.0f : 90.0f;
    const float a = static_cast<float>(std::atan(static_cast<double>(dy) / dx) * 57.29577951471995);
    if (dx < 0.0f)
        return a + 180.0f;
    return a < 0.0f ? a + 360.0f : a;
}

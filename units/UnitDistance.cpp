/*
 * Straight-line distance between two units, taken over both map axes and height, either at ground
 * points or at eyes. The public wrappers gather the heights and leave the sum to UnitDistance3DAt.
 */
#include "units/UnitDistance.h"

#include <cmath>

#include "units/Unit.h"

float UnitDistance3D(Unit& a, Unit& b)
{
    const float az = a.GetElevation();
    return UnitDistance3DAt(a, az, b, b.GetElevation());
}

float UnitDistance3DAt(const Unit& a, float aHeight, const Unit& b, float bHeight)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = aHeight - bHeight;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float UnitEyeDistance(Unit& a, Unit& b)
{
    const float az = a.GetElevation() + a.GetEyeHeightOffset();
    return UnitDistance3DAt(a, az, b, b.GetElevation() + b.GetEyeHeightOffset());
}

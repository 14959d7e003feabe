/*
 * Computes Euclidean distances in single precision; the flat form ignores height, so offsets of 3
 * and 4 give 5.
 */
#include "opponent/Distance.h"

#include <cmath>

float Distance3D(float x1, float y1, float z1, float x2, float y2, float z2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float dz = z2 - z1;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Distance2D(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

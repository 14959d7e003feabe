#pragma once

// The heading in degrees [0, 360) of the direction (dx, dy); straight along +y for (0, 0).
float HeadingDegrees(float dx, float dy);

// What a unit's eye sees of the map.
#include "map/Battlefield.h"
#include "units/Unit.h"

bool Unit::CanSeePoint(float px, float py)
{
    const Battlefield* map = Battlefield::Current();
    const float height = map ? static_cast<float>(map->SurfaceHeight(px, py)) : 0.0f;
    return TraceSightTo(px, py, height, false, false, false, 0, false, nullptr) > 0.0f;
}

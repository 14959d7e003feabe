// What a unit's eye sees: other units (through the map's cache of answers for this turn) and
// points on the ground.
#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/SightCache.h"
#include "units/Unit.h"
#include "units/sight/SightLineMemo.h"

namespace {

int32_t ListIndexOf(Unit* unit)
{
    return gBattle ? unit->IndexIn(gBattle->UnitList()) : -1;
}

} // namespace

// The remembered index is checked against the list before use, so a hint gone stale, or left from
// another list, costs one search and cannot give a wrong place.
int32_t Unit::IndexIn(const ObjectList& units)
{
    const int32_t hint = listIndexHint;
    if (hint >= 0 && hint < units.Count() && units.GetAt(hint) == this)
        return hint;
    listIndexHint = units.IndexOf(this);
    return listIndexHint;
}

bool Unit::CanSeeUnit(Unit* other, float* visibility)
{
    if (!other)
        return false;
    Battlefield* map = Battlefield::Current();
    if (!map) {
        // Without a map nothing stands between two units.
        if (visibility)
            *visibility = 1.0f;
        return true;
    }
    const int32_t a = ListIndexOf(this);
    const int32_t b = ListIndexOf(other);
    SightCacheAnswer answer;
    // A negative index, as when there is no battle, skips the cache here and at the store below;
    // the line is then traced or answered by an open memo.
    if (a >= 0 && b >= 0 && map->LookUpSightCache(a, b, answer)) {
        if (visibility)
            *visibility = answer.visibility;
        return answer.seen;
    }
    float seenVisibility = 0.0f;
    float distance = 0.0f;
    // Both ends are at eye height, so the other unit looking back asks the same line reversed,
    // which an open memo can usually answer without a second trace.
    const bool traced =
        SightLineMemo::Trace(*map, x, y, GetElevation() + GetEyeHeightOffset(), other->x, other->y,
                             other->GetElevation() + other->GetEyeHeightOffset(), seenVisibility, distance);
    // A clear line with visibility 0 still counts as unseen.
    const bool seen = traced && seenVisibility > 0.0f;
    if (a >= 0 && b >= 0)
        map->StoreSightCache(a, b, seen, seenVisibility, false, false, false);
    if (visibility)
        *visibility = seenVisibility;
    return seen;
}

// The far end lies on the surface, not at eye height, and the map is asked directly, past both
// cache and memo.
bool Unit::CanSeePoint(float px, float py)
{
    Battlefield* map = Battlefield::Current();
    if (!map)
        return true;
    float seenVisibility = 0.0f;
    float distance = 0.0f;
    const bool traced =
        map->TraceLineOfSight(false, false, false, x, y, GetElevation() + GetEyeHeightOffset(), px, py,
                              static_cast<float>(map->SurfaceHeight(px, py)), seenVisibility, distance);
    return traced && seenVisibility > 0.0f;
}

#include "map/SightCacheDrops.h"

#include "map/Battlefield.h"
#include "map/SightCache.h"
#include "map/SightUnits.h"

bool SightCacheDropsPair(const Battlefield& map, int32_t a, int32_t b)
{
    const SightUnits* units = map.GetSightUnits();
    const SightCache* cache = map.GetSightCache();
    const int32_t step = map.GetSightConditions().step;
    if (!units || !cache || step < 0)
        return false;
    if (!map.SightCacheEnabled() || !cache->Holds(a) || !cache->Holds(b))
        return true;
    const int32_t stored = SightCache::StoredStep(step);
    return stored <= units->LastChangeStep(a) || stored <= units->LastChangeStep(b);
}

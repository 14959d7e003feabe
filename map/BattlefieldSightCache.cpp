#include "map/Battlefield.h"
#include "map/SightCache.h"

void Battlefield::StoreSightCache(int32_t a, int32_t b, bool seen, float visibility, bool flagsGiven,
                                  bool flagA, bool flagB)
{
    if (!sightCacheEnabled_ || !sightUnits_)
        return;
    if (!sightCache_) {
        // Sized by the list as it stands now; units that join later are answered by tracing.
        auto* cache = new SightCache;
        if (!cache->Create(sightUnits_->UnitCount())) {
            delete cache;
            return;
        }
        sightCache_ = cache;
    }
    sightCache_->Store(a, b, sightConditions_.step, seen, visibility, flagsGiven, flagA, flagB);
}

bool Battlefield::LookUpSightCache(int32_t a, int32_t b, SightCacheAnswer& answer) const
{
    if (!sightCacheEnabled_ || !sightCache_ || !sightUnits_ || !sightCache_->Holds(a) ||
        !sightCache_->Holds(b))
        return false;
    // A unit index the cache holds may since have left a shorter list: nothing to answer then.
    const int32_t count = sightUnits_->UnitCount();
    if (a >= count || b >= count)
        return false;
    return sightCache_->LookUp(a, b, sightUnits_->LastChangeStep(a), sightUnits_->LastChangeStep(b), answer);
}

void Battlefield::InvalidateSightCacheNear(float x, float y, float radius)
{
    if (sightCache_ && sightUnits_)
        sightCache_->InvalidateNear(*sightUnits_, x, y, radius);
}

void Battlefield::DeleteSightCache()
{
    DeleteAndNull(sightCache_);
}

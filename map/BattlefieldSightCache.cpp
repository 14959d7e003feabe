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
    if (!sightCacheEnabled_ || !sightCache_ || !sightUnits_)
        return false;
    // The units' last changes are asked only when there is a stored pair to weigh them against,
    // and the second only when the first leaves it standing.
    const SightCache::Entry* entry = sightCache_->Find(a, b);
    if (!entry)
        return false;
    // A unit index the cache holds may since have left a shorter list: nothing to answer then.
    const int32_t count = sightUnits_->UnitCount();
    if (a >= count || b >= count)
        return false;
    if (entry->step <= sightUnits_->LastChangeStep(a) || entry->step <= sightUnits_->LastChangeStep(b))
        return false;
    SightCache::Answer(*entry, a <= b, answer);
    return true;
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

#include "map/SightCache.h"

#include <cmath>
#include <utility>

#include "map/SightUnits.h"

bool SightCache::Create(int32_t size)
{
    size_ = 0;
    if (size <= 0 ||
        !table_.Allocate(sizeof(Entry), static_cast<uint32_t>(size), static_cast<uint32_t>(size)))
        return false;
    Entry* entries = table_.As<Entry>();
    const Entry empty = {kEmptyStep, 0, 0};
    for (uint32_t k = 0; k < table_.Count(); ++k)
        entries[k] = empty;
    size_ = size;
    return true;
}

uint16_t SightCache::StoredStep(int32_t step)
{
    if (step < 0)
        return 0;
    if (step >= kEmptyStep)
        return kEmptyStep - 1;
    return static_cast<uint16_t>(step);
}

void SightCache::Store(int32_t a, int32_t b, int32_t step, bool seen, float visibility, bool flagsGiven,
                       bool flagA, bool flagB)
{
    if (!Holds(a) || !Holds(b))
        return;
    if (a > b) {
        std::swap(a, b);
        std::swap(flagA, flagB);
    }
    Entry& entry = At(a, b);
    if (!(visibility < 0.0f)) {
        const float scaled = std::fmin(visibility, 1.0f) * kVisibilityScale + 0.5f;
        entry.visibility = static_cast<uint16_t>(scaled);
    }
    entry.bits = static_cast<uint8_t>((flagA ? kLowerFlag : 0) | (flagB ? kHigherFlag : 0) |
                                      (flagsGiven ? kFlagsGiven : 0) | (seen ? kSeen : 0));
    entry.step = StoredStep(step);
}

bool SightCache::LookUp(int32_t a, int32_t b, int32_t lastChangeA, int32_t lastChangeB,
                        SightCacheAnswer& answer) const
{
    if (!Holds(a) || !Holds(b))
        return false;
    const bool askerIsLower = a <= b;
    const Entry& entry = askerIsLower ? At(a, b) : At(b, a);
    if (entry.step == kEmptyStep || entry.step <= lastChangeA || entry.step <= lastChangeB)
        return false;
    answer.seen = (entry.bits & kSeen) != 0;
    answer.visibility = entry.visibility * (1.0f / kVisibilityScale);
    answer.flagsGiven = (entry.bits & kFlagsGiven) != 0;
    answer.flag = (entry.bits & (askerIsLower ? kLowerFlag : kHigherFlag)) != 0;
    return true;
}

void SightCache::InvalidateNear(const SightUnits& units, float x, float y, float radius)
{
    const int32_t count = units.UnitCount() < size_ ? units.UnitCount() : size_;
    for (int32_t i = 0; i < count; ++i) {
        float ax = 0.0f;
        float ay = 0.0f;
        units.UnitPosition(i, ax, ay);
        for (int32_t j = i + 1; j < count; ++j) {
            Entry& entry = At(i, j);
            if (entry.step == kEmptyStep)
                continue;
            float bx = 0.0f;
            float by = 0.0f;
            units.UnitPosition(j, bx, by);
            const float dx = bx - ax;
            const float dy = by - ay;
            const float length = std::sqrt(dx * dx + dy * dy);
            bool near;
            if (length < 0.001f) {
                near = std::hypot(x - ax, y - ay) <= radius;
            } else {
                // Distance from the line, and where the foot of it falls along the pair's segment.
                const float across = std::fabs((x - ax) * dy - (y - ay) * dx) / length;
                const float along = ((x - ax) * dx + (y - ay) * dy) / (length * length);
                const float reach = radius / length;
                near = across <= radius && along >= -reach && along <= 1.0f + reach;
            }
            if (near)
                entry.step = kEmptyStep;
        }
    }
}

int32_t SightCache::StoredCount() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < size_; ++i)
        for (int32_t j = i; j < size_; ++j)
            count += At(i, j).step != kEmptyStep;
    return count;
}

#include "map/SightCache.h"

#include <cmath>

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

#include "units/SightLineMemo.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "map/Battlefield.h"

namespace {

SightLineMemo* gOpenMemo = nullptr;

// The same float to the bit: only a line asked with exactly the same ends is the same line.
bool Same(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace

SightLineMemo::SightLineMemo() : outer_(gOpenMemo)
{
    gOpenMemo = this;
}

SightLineMemo::~SightLineMemo()
{
    gOpenMemo = outer_;
}

const SightLineMemo::Line* SightLineMemo::Find(const Battlefield& map, float x1, float y1, float z1, float x2,
                                               float y2, float z2) const
{
    // The map samples every line from its lower end, so a line asked the other way round meets
    // the same samples and answers the same, to the bit. A line whose two ends stand on one
    // ground point is sampled from the end asked first, so it is shared only as it was asked.
    const bool reversible = !(x1 == x2 && y1 == y2);
    for (int32_t i = 0; i < count_; ++i) {
        const Line& l = lines_[i];
        if (l.map != &map)
            continue;
        if (Same(l.x1, x1) && Same(l.y1, y1) && Same(l.z1, z1) && Same(l.x2, x2) && Same(l.y2, y2) &&
            Same(l.z2, z2))
            return &l;
        if (reversible && Same(l.x1, x2) && Same(l.y1, y2) && Same(l.z1, z2) && Same(l.x2, x1) &&
            Same(l.y2, y1) && Same(l.z2, z1))
            return &l;
    }
    return nullptr;
}

void SightLineMemo::Keep(const Battlefield& map, float x1, float y1, float z1, float x2, float y2, float z2,
                         bool clear, float visibility, float distance)
{
    lines_[next_] = {&map, x1, y1, z1, x2, y2, z2, visibility, distance, clear};
    next_ = (next_ + 1) % kLines;
    if (count_ < kLines)
        ++count_;
}

bool SightLineMemo::Trace(Battlefield& map, float x1, float y1, float z1, float x2, float y2, float z2,
                          float& visibility, float& distance)
{
    SightLineMemo* memo = gOpenMemo;
    // Ends that are not numbers are left to the map, which answers them whichever way they come.
    const bool keyed = memo && std::isfinite(x1) && std::isfinite(y1) && std::isfinite(z1) &&
                       std::isfinite(x2) && std::isfinite(y2) && std::isfinite(z2);
    if (keyed) {
        if (const Line* line = memo->Find(map, x1, y1, z1, x2, y2, z2)) {
            ++memo->shared_;
            visibility = line->visibility;
            distance = line->distance;
            return line->clear;
        }
    }
    const bool clear =
        map.TraceLineOfSight(false, false, false, x1, y1, z1, x2, y2, z2, visibility, distance);
    if (keyed)
        memo->Keep(map, x1, y1, z1, x2, y2, z2, clear, visibility, distance);
    return clear;
}

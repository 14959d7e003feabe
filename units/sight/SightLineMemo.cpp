#include "units/sight/SightLineMemo.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "map/Battlefield.h"

namespace {

SightLineMemo* gOpenMemo = nullptr;
uint64_t gStillPeriod = 0;
uint64_t gStillPeriods = 0;

uint64_t PairOf(float low, float high)
{
    return static_cast<uint64_t>(std::bit_cast<uint32_t>(low)) |
           static_cast<uint64_t>(std::bit_cast<uint32_t>(high)) << 32;
}

} // namespace

SightLineMemo::SightLineMemo() : outer_(gOpenMemo)
{
    gOpenMemo = this;
    if (!outer_)
        gStillPeriod = ++gStillPeriods;
}

SightLineMemo::~SightLineMemo()
{
    gOpenMemo = outer_;
    if (!outer_)
        gStillPeriod = 0;
}

uint64_t SightLineMemo::StillPeriod()
{
    return gStillPeriod;
}

SightLineMemo::Key SightLineMemo::KeyOf(float x1, float y1, float z1, float x2, float y2, float z2)
{
    return {PairOf(x1, y1), PairOf(z1, x2), PairOf(y2, z2)};
}

const SightLineMemo::Line* SightLineMemo::Find(const Battlefield& map, float x1, float y1, float z1, float x2,
                                               float y2, float z2) const
{
    // The map samples every line from its lower end, so a line asked the other way round meets
    // the same samples and answers the same, to the bit. A line whose two ends stand on one
    // ground point is sampled from the end asked first, so it is shared only as it was asked.
    const bool reversible = !(x1 == x2 && y1 == y2);
    const Key forth = KeyOf(x1, y1, z1, x2, y2, z2);
    const Key back = KeyOf(x2, y2, z2, x1, y1, z1);
    for (int32_t i = 0; i < count_; ++i) {
        const Line& l = lines_[i];
        // The first end's two coordinates in one compare turn nearly every other line away.
        // They can match only one way round: with both ends' ground points the same, the line
        // is not reversible.
        if (l.key.a == forth.a) {
            if (l.key.b == forth.b && l.key.c == forth.c && l.map == &map)
                return &l;
        } else if (reversible && l.key.a == back.a) {
            if (l.key.b == back.b && l.key.c == back.c && l.map == &map)
                return &l;
        }
    }
    return nullptr;
}

void SightLineMemo::Keep(const Battlefield& map, const Key& key, bool clear, float visibility, float distance)
{
    lines_[next_] = {&map, key, visibility, distance, clear};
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
        memo->Keep(map, KeyOf(x1, y1, z1, x2, y2, z2), clear, visibility, distance);
    return clear;
}

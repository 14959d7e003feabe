#include "units/sight/GroundHeightMemo.h"

#include <bit>

#include "map/Battlefield.h"

namespace {

GroundHeightMemo* gOpenMemo = nullptr;

} // namespace

GroundHeightMemo::GroundHeightMemo() : outer_(gOpenMemo)
{
    gOpenMemo = this;
}

GroundHeightMemo::~GroundHeightMemo()
{
    gOpenMemo = outer_;
}

int32_t GroundHeightMemo::SlotOf(uint32_t x, uint32_t y)
{
    // Neighbouring places differ in their low mantissa bits: the multiplies carry those up into
    // the top bits, which name the slot.
    const uint32_t mixed = x * 0x9E3779B1u ^ y * 0x85EBCA77u;
    return static_cast<int32_t>(mixed >> (32 - kSlotBits));
}

float GroundHeightMemo::GroundAt(const Battlefield& map, float x, float y)
{
    GroundHeightMemo* memo = gOpenMemo;
    if (!memo)
        return static_cast<float>(map.GroundHeight(x, y));
    // Keyed by the bits: every coordinate, not-a-number ones too, reads the map the same way
    // each time it is asked.
    const uint32_t bx = std::bit_cast<uint32_t>(x);
    const uint32_t by = std::bit_cast<uint32_t>(y);
    Place& place = memo->places_[SlotOf(bx, by)];
    if (place.map == &map && place.x == bx && place.y == by) {
        ++memo->shared_;
        return place.ground;
    }
    const float ground = static_cast<float>(map.GroundHeight(x, y));
    place = {&map, bx, by, ground};
    return ground;
}

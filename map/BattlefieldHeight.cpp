#include <bit>
#include <cstdint>

#include "battle/Battle.h"
#include "map/Battlefield.h"

namespace {

// Heights worked out lately on this thread, by map, floor number, height unit and place to the
// bit: units ask where they stand many times a step while they stand still, and the blend of four
// corners costs several times a look here. Each thread keeps its own, so that readers on other
// threads share nothing.
struct KeptHeight {
    const Battlefield* map;
    uint64_t floor;
    uint64_t unit;
    uint32_t x, y;
    double ground;
};
constexpr int32_t kKeptHeightBits = 9;
thread_local KeptHeight tKeptHeights[1 << kKeptHeightBits] = {};

KeptHeight& KeptHeightSlot(uint32_t x, uint32_t y)
{
    // Neighbouring places differ in their low mantissa bits: the multiplies carry those up into
    // the top bits, which name the slot.
    const uint32_t mixed = x * 0x9E3779B1u ^ y * 0x85EBCA77u;
    return tKeptHeights[mixed >> (32 - kKeptHeightBits)];
}

} // namespace

double Battlefield::GroundHeight(float x, float y) const
{
    // Points on or beyond an edge are answered just inside it (NaN counts as beyond the low edge).
    if (!(x > 0.0f))
        x = 0.01f;
    else if (x >= widthMetres_)
        x = widthMetres_ - 0.01f;
    if (!(y > 0.0f))
        y = 0.01f;
    else if (y >= heightMetres_)
        y = heightMetres_ - 0.01f;
    if (fine_.IsEmpty())
        return 0.0;

    // Heights are read in the battle map's unit, whichever map is asked.
    const Battlefield* battleMap = gBattle ? gBattle->GetBattlefield() : nullptr;
    const double unit = battleMap ? battleMap->heightUnit_ : heightUnit_;

    // Only points whose four corners lie on the grid are kept (below), and every cell of the grid
    // is written through the floor's change notes, so a kept place under the same floor number is
    // such a point still and its corners are as they were.
    const uint32_t bx = std::bit_cast<uint32_t>(x), by = std::bit_cast<uint32_t>(y);
    const uint64_t floor = sightFloor_.Generation();
    const uint64_t unitBits = std::bit_cast<uint64_t>(unit);
    KeptHeight& kept = KeptHeightSlot(bx, by);
    if (kept.map == this && kept.x == bx && kept.y == by && kept.floor == floor && kept.unit == unitBits)
        return kept.ground;

    const float fx = x * 0.5f;
    const float fy = y * 0.5f;
    const int32_t i = static_cast<int32_t>(fx);
    const int32_t j = static_cast<int32_t>(fy);
    const uint16_t* cells = fine_.As<uint16_t>();
    const float lowX = static_cast<float>(i + 1) - fx;
    const float highX = fx - static_cast<float>(i);
    const float lowY = static_cast<float>(j + 1) - fy;
    const float highY = fy - static_cast<float>(j);
    // Asked for every unit every step: where all four corners lie on the grid (nearly everywhere)
    // they are read straight away, in the order and with the sums the general loop below uses.
    if (i >= 0 && j >= 0 && i + 1 < fineWidth_ && j + 1 < fineHeight_) {
        const uint16_t* at = cells + i * fineHeight_ + j;
        const uint16_t near = at[0], up = at[1], across = at[fineHeight_ + 1], right = at[fineHeight_];
        const bool onStructure = (near >> 10) >= kFirstStructureType;
        double weightSum = 0.0;
        double valueSum = 0.0;
        const auto add = [&](uint16_t cell, float weight) {
            if (((cell >> 10) >= kFirstStructureType) != onStructure)
                return;
            const double index = cell & kHeightIndexMask;
            weightSum += weight;
            valueSum += static_cast<float>(weight * unit * (index * 3.0 * kHeightStep - 3.0));
        };
        add(near, lowX * lowY);
        add(up, lowX * highY);
        add(across, highX * highY);
        add(right, highX * lowY);
        const double ground = weightSum > 0.0 ? valueSum / weightSum : 0.0;
        kept = {this, floor, unitBits, bx, by, ground};
        return ground;
    }
    // Craters never make a structure cell, so the raw fine type decides the class of the point.
    const bool onStructure = IsFineInside(i, j) && (cells[i * fineHeight_ + j] >> 10) >= kFirstStructureType;

    const struct {
        int32_t di, dj;
        float weight;
    } corners[4] = {
        {0, 0, lowX * lowY},
        {0, 1, lowX * highY},
        {1, 1, highX * highY},
        {1, 0, highX * lowY},
    };

    double weightSum = 0.0;
    double valueSum = 0.0;
    for (const auto& corner : corners) {
        const int32_t ci = i + corner.di;
        const int32_t cj = j + corner.dj;
        if (!IsFineInside(ci, cj))
            continue;
        const uint16_t cell = cells[ci * fineHeight_ + cj];
        if (((cell >> 10) >= kFirstStructureType) != onStructure)
            continue;
        const double index = cell & kHeightIndexMask;
        weightSum += corner.weight;
        valueSum += static_cast<float>(corner.weight * unit * (index * 3.0 * kHeightStep - 3.0));
    }
    return weightSum > 0.0 ? valueSum / weightSum : 0.0;
}

double Battlefield::SurfaceHeight(float x, float y) const
{
    const double ground = GroundHeight(x, y);
    const Battlefield* battleMap = gBattle ? gBattle->GetBattlefield() : nullptr;
    const int32_t type = (battleMap ? battleMap : this)->TerrainAt(x, y);
    if (HasUpperFloor(type))
        return ground + kUpperFloorHeight;
    return ground;
}

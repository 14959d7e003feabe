/*
 * Holds the constant tables that describe the ground decorations and tie them to terrain. A
 * terrain type looks up a kind in the second table, and that kind is the row number in the first.
 */
#include "map/DecorationSlot.h"

#include <array>

// Row order is the kind number, so rows can't be reordered without changing the terrain switch
// below. Half width is height times the third value: 0.42 m for row 0.
const DecorationKind gDecorationKinds[kDecorationKindCount] = {
    {4, 0.21f, 2.0f, 0.16f, 0.4f, 1, 1, {0, 0}, 0.18f, 1, 1, 0, 1, 0, 0.0f},
    {2, 1.25f, 2.0f, 1.0f, 0.1f, 1, 1, {0, 0}, 0.5f, 3, 0, 0, 0, 0, 3.0f},
    {2, 1.1f, 1.0f, 1.0f, 0.6f, 1, 1, {0, 0}, 0.8f, 3, 1, 1, 1, 1, 1.0f},
    {2, 0.6f, 1.0f, 0.65f, 1.0f, 1, 0, {0, 0}, 0.16f, 2, 0, 1, 1, 1, 0.0f},
    {3, 1.5f, 0.5f, 1.0f, 0.6f, 1, 0, {0, 0}, 1.0f, 6, 0, 1, 1, 1, 1.0f},
    {2, 0.8f, 4.0f, 1.0f, 0.15f, 0, 1, {0, 0}, 0.6f, 1, 0, 0, 1, 0, 3.0f},
    {2, 1.3f, 1.0f, 0.05f, 0.3f, 1, 0, {0, 0}, 0.4f, 2, 0, 1, 1, 0, 2.0f},
    {2, 1.2f, 1.0f, 0.5f, 0.6f, 1, 1, {0, 0}, 0.38f, 3, 0, 0, 1, 0, 1.0f},
    {2, 1.5f, 2.0f, 1.0f, 1.0f, 1, 1, {0, 0}, 0.55f, 3, 0, 1, 1, 0, 0.0f},
    {2, 0.3f, 1.0f, 1.0f, 1.0f, 1, 0, {0, 0}, 0.3f, 3, 0, 1, 1, 1, 0.0f},
    {4, 0.4f, 4.0f, 0.45f, 0.5f, 0, 1, {0, 0}, 0.14f, 2, 1, 0, 1, 0, 0.0f},
    {2, 0.9f, 1.0f, 0.75f, 0.7f, 1, 1, {0, 0}, 0.2f, 2, 1, 1, 1, 1, 1.0f},
};

namespace {

constexpr int32_t MakeKindOfTerrain(int32_t type)
{
    switch (type) {
    case 0:
    case 4:
    case 27:
    case 63:
        return 0;
    case 1:
    case 28:
        return 5;
    case 2:
    case 29:
        return 9;
    case 3:
        return 4;
    case 19:
        return 7;
    case 20:
    case 30:
        return 10;
    case 21:
    case 31:
        return 11;
    case 23:
    case 33:
        return 1;
    case 24:
    case 34:
        return 2;
    case 25:
    case 35:
        return 3;
    case 26:
        return 8;
    case 46:
        return 6;
    // -1 is no valid row, so it must be tested before indexing the kinds.
    default:
        return -1;
    }
}

} // namespace

const std::array<int32_t, 64> gDecorationKindOfTerrain = [] {
    std::array<int32_t, 64> table{};
    // Zeroed entries would mean kind 0, so the loop has to fill all 64.
    for (int32_t type = 0; type < 64; ++type)
        table[type] = MakeKindOfTerrain(type);
    return table;
}();

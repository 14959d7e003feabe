#pragma once
#include <cstdint>

// What the map keeps for one 20-m cell: the two painting layers (base terrain and linear
// feature), the corner joins of the features, the codes as stored in the map, and flags.
struct CellRecord {
    int32_t terrainCode;
    // 13, 14 or 15 for a linear feature piece, else 0.
    int32_t secondCode;
    int16_t baseShape;
    int16_t featureShape;
    uint8_t baseMirror;
    uint8_t featureMirror;
    int8_t baseRotation;
    int8_t featureRotation;
    // One per corner c (0 low x low y, 1 low x high y, 2 high x high y, 3 high x low y) and
    // feature kind k, at c * 3 + k.
    uint8_t cornerFlags[12];
    uint8_t storedTerrainCode;
    uint8_t storedSecondCode;
    // Bits 0-1 taken by a shape, bit 2 levelled water, bits 3-7 set-up zone code.
    uint8_t flags;
    // Low 5 bits decoration kind (12 = none), top 3 bits its variant.
    uint8_t state;
    // Per-cell scratch of the scene drawing.
    uint8_t drawing[244];
};
static_assert(sizeof(CellRecord) == 276, "cell records are 276 bytes");

constexpr uint8_t kCellShapeBits = 0x03;
constexpr uint8_t kCellLevelledWater = 0x04;
constexpr int kCellZoneShift = 3;

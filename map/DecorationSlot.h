#pragma once
#include <array>
#include <cstdint>

// One small ground decoration of a 20-m cell (a tuft, a stone, a bush), as the cell record keeps
// it: twenty of these a cell, filled slots first.
struct DecorationSlot {
    // Position inside the cell from its low edges, in units of 20/255 m.
    uint8_t xOffset = 0;
    uint8_t yOffset = 0;
    // Degrees, 0..179.
    uint8_t heading = 0;
    // 0..255, drives the size variation.
    uint8_t size = 0;
    // Metres x 150.
    int16_t baseHeight = 0;
    // Kind in the low 5 bits (12 empty), texture variant in the top 3.
    uint8_t kindAndVariant = 12;

    int32_t Kind() const { return kindAndVariant & 31; }
    int32_t Variant() const { return kindAndVariant >> 5; }
    bool IsEmpty() const { return Kind() >= 12; }
};

// What a decoration kind looks like and where it may grow.
struct DecorationKind {
    int32_t variants;
    float height;
    // Half width per metre of height.
    float widthFactor;
    float probability;
    float sizeVariation;
    uint8_t crossed;
    uint8_t scattered;
    uint8_t unused[2];
    // Share of the squared decoration radius within which the kind is drawn.
    float rangeFraction;
    int32_t highestViewLevel;
    uint8_t winterTextures;
    uint8_t onSnow;
    uint8_t autumnAndWinter;
    uint8_t snowTextures;
    // Metres around a decoration that must show the same ground.
    float spacing;
};

constexpr int32_t kDecorationKindCount = 12;
constexpr int32_t kEmptyDecoration = 12;
constexpr int32_t kDecorationSlotCount = 20;

extern const DecorationKind gDecorationKinds[kDecorationKindCount];
// The decoration kind of each fine terrain type, -1 for none.
extern const std::array<int32_t, 64> gDecorationKindOfTerrain;

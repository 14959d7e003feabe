#pragma once
#include <cstdint>

// The words the status labels over infantry and vehicles share: a unit's fate, its morale and its
// ammunition, as numbered in the string table.
namespace UnitStatusStrings {
enum : int {
    kEliminated = 1130,
    kAbandoned = 1131,
    kRouted = 1132,
    kBroken = 1133,
    kPanic = 1134,
    kPinned = 1135,
    kShaken = 1136,
    kJam = 1140,
    kOutOfAmmo = 1141,
    kLowAmmo = 1142,
    kKnockedOut = 1469,
};

// The word a morale state shows (0 for none) and the colour it takes: pinned is drawn in colour 1,
// shaken in colour 2, the worse states in the label's own colour.
struct MoraleWord {
    int id = 0;
    int32_t colour = 0;
};

inline MoraleWord MoraleWordOf(int32_t state)
{
    switch (state) {
    case 7:
        return {kRouted, 0};
    case 6:
        return {kBroken, 0};
    case 5:
        return {kPanic, 0};
    case 4:
        return {kPinned, 1};
    case 3:
        return {kShaken, 2};
    default:
        return {};
    }
}
} // namespace UnitStatusStrings

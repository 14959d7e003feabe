#pragma once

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
} // namespace UnitStatusStrings

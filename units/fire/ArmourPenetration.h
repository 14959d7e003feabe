#pragma once
#include <cstdint>

// How much armour a weapon's round defeats at a range, and how fast it arrives. Pure functions of
// their arguments, the game-data tables and the scenario date; when asked to randomise they draw
// from the shared generator in a fixed order, which is part of the result.

// Flight time in seconds of the weapon's round of the kind over the range; the striking velocity
// (m/s) goes to outVelocity when given. Finite for every input: with no slowing at all (no drag,
// no bore, or no range) the flight is range / velocity.
float VelocityAtRange(int32_t weapon, int32_t roundKind, float range, float* outVelocity);

// Penetration in mm of the weapon's round of the kind at the range against a plate of the
// hardness (Brinell) and thickness ÷ calibre. outShatter is set when the round broke up,
// outEnergy receives its striking energy, outVelocity its striking velocity (feet per second);
// any may be null. Round kinds 4, 5 and 11 defeat nothing and store nothing.
float ArmourPenetrationAtRange(bool randomise, float range, int32_t weapon, int32_t roundKind, bool hardFlag,
                               int32_t hardness, float thicknessRatio, bool* outShatter, float* outEnergy,
                               float* outVelocity);

// The thickness ÷ calibre that the penetration formulas take, for a plate of a vehicle's
// hit-location table: the table reports the plate's armour value and its slope factor (armour
// value over thickness). 0 for a plate without thickness, or a weapon without a bore.
float PlateThicknessOverCalibre(float armourValue, float slopeFactor, float calibre);

// Penetration of charges placed by hand: classes 0 and 1 barely scratch armour, class 3 is a
// grenade bundle and the others a shaped charge. Always randomised, never below 0.1.
float SpecialWeaponPenetration(int32_t attackClass, float range, bool hardFlag, int32_t hardness,
                               float thicknessRatio);

// The hand charge a round is, by the class number that SpecialWeaponPenetration and the hit
// chance take for it: 3 the antitank grenade bundle (weapon 191), 2 the hollow charge (190), and 0
// for every other round. A small-arms burst is no charge, whatever the class of its best arm.
int32_t SpecialChargeOf(int32_t weapon);

// The spread of penetration from one round to the next: 0.814 at u = 0, 1.003 at 0.5, 1.278 at 1.
float PenetrationSpread(float u);

// The large-calibre value: the penetration of the round by its mass, diameter and striking
// velocity (feet per second), before any plate-hardness correction.
float LargeCalibrePenetration(int32_t roundRow, int32_t roundKind, float calibre, float velocityFps,
                              bool hard);

// Hard plates defeat large rounds that are big compared with the plate less well, and thin hard
// plates crack: the large-calibre value corrected for a plate above 300 Brinell.
float HardPlateCorrection(float large, int32_t roundKind, float calibre, int32_t hardness,
                          float thicknessRatio);

// The weight of the uncorrected value in that correction: 1 at 300 Brinell down to 0 at 380.
float HardPlateWeight(int32_t hardness);

// The small-calibre value, for rounds below 27 mm, from mass (lb), velocity (ft/s) and hardness.
float SmallCalibrePenetration(float mass, float velocityFps, float calibre, int32_t hardness);

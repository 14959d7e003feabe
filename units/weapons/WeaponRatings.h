#pragma once
#include <cstdint>

// Single numbers for a weapon and small factors that the information views, the computer
// opponent's scoring and fire resolution compare.

// The blast shown for the weapon: its strongest round's burst a few metres away (right at the
// muzzle when pointBlank), as a whole number.
int32_t WeaponBlastRating(int32_t weapon, bool pointBlank);

// A factor of 1 up to 45 (degrees or metres), rising to 3 at 135; steeper under the battle's
// hard condition.
float ScaledRangeFactor(float x);

// How much of a hit the ground at the point lets through: woods and buildings shelter, and bare
// winter woods less so.
float TerrainCoverFactor(float x, float y);

// The colour of a displayed chance value: red for poor, through yellow and green, to blue for
// the best; each component 0..255.
void ChanceValueColour(float value, uint8_t& red, uint8_t& green, uint8_t& blue);

// The colour of a chance value as the views show it: the value is first discounted by its shot
// kind's factor (heavier kinds less sure), then banded as above. The range is kept for a
// per-range factor of the vehicle rules, which none of them defines yet: until one does, every
// range weighs the same.
void ChanceToColour(float value, float range, int32_t kind, uint8_t& red, uint8_t& green, uint8_t& blue);

// Two effects combined: more than the larger, less than the sum; b of 0 or less leaves a alone.
// The bonus raises the result by 22 percent.
float ExponentialBlend(float a, float b, bool bonus);

// The command radius factor of a headquarters level a and a radio or terrain value b.
float LinearProductFactor(float a, float b);

// A band 0..3 of x scaled by a random factor from two thirds to three halves.
int32_t RollBand(float x);

// The armour (mm) that the weapon's round of the kind still defeats at the range on a plate
// sloped at the angle from vertical, measured on a temporary vehicle of the reference type; its
// owner's force is the first when forceZero is set. Rounds that are not fired at armour give 0.
// Answers already worked out for the same call, date, rows and (where it decides a plate)
// generator state are given again without building the vehicle; the reference type is left with
// the same plates either way.
float ArmourValueOnTemporaryVehicle(bool forceZero, float range, float angle, float calibre,
                                    int32_t roundKind, int32_t weapon);
// How many times ArmourValueOnTemporaryVehicle has been asked: work built on it tells by this
// whether it asked, and so whether it left the reference type's plates.
uint64_t TemporaryVehicleArmourAskings();
// Whether the generator's state decides its answers now (the reference type lets a draw decide a
// plate); otherwise they depend on the call, the date and the rows alone.
bool TemporaryVehicleArmourDraws();
// The same answer always worked out afresh on a new temporary vehicle.
float ArmourValueWorkedOut(bool forceZero, float range, float angle, float calibre, int32_t roundKind,
                           int32_t weapon);

// What the weapon's fire is worth at the range, blast and armour-piercing together, for a unit
// firing `size` rounds with load entry `entry`; lateRow picks the later scarcity of special
// rounds, nation the artillery delays; noAntiTank weighs guns as general weapons; hardFactor
// scales the armour part.
float WeaponFirepowerAtRange(int32_t weapon, float size, float range, int32_t entry, bool lateRow,
                             int32_t nation, bool noAntiTank, float hardFactor);

class Unit;
// How a shot kind's displayed chance is discounted: heavier kinds less sure, and the air attack
// kinds (4, 5) by the attacking aircraft's run when one is given in mode 1 without the flag.
float ShotKindFactor(int32_t kind, int32_t mode, int32_t flag, const Unit* unit);

#pragma once
#include <cstdint>

// The blast of a weapon's round: its strength at the point of burst and the distance over which
// it falls away, and the rate of fire that a round's size allows.

// Strength of the burst of the weapon's round of the kind at the current date; 0 when the weapon
// has no such round now, never below 4 otherwise.
float RoundBlastStrength(int32_t weapon, int32_t roundKind);

// The blast with which the weapon's smoke round (its row of round kind 5 at the current date, else
// its first row) marks the ground where it lands: far below its shell's (units/fire/CraterFigures.h).
float SmokeRoundLandingBlast(int32_t weapon);

// The blast with which a round of the kind, fired as the shot kind, marks the ground where it
// lands (the size the crater figures take): a smoke round's small burster, a demolition charge's
// own blast (the large charge 180, the small 60, the others none), else the round's burst
// strength. 0 leaves no mark.
float LandingMarkBlast(int32_t shotKind, int32_t weapon, int32_t roundKind);

// Radius (m) over which the burst falls away; never below 1.5 except for smoke (round kind 5).
float RoundBlastFalloff(int32_t weapon, int32_t roundKind);

// Seconds a crew of the level needs between rounds of the size (the mass of the weapon's first
// round), the base of every unit's fire interval: heavy rounds (above 140) take 115, heavy
// machine guns always 5, poor crews longer and good ones shorter.
float RoundSizeFactor(int32_t weapon, int32_t weaponKind, float roundSize, int32_t level);

#pragma once
#include <cstdint>

class Unit;

// How much damage the shooter can expect to do to the target with one kind of ammunition (0 to
// 10, 11 none) within the minute of an action phase: 0 to 3.4. wide stretches the ranges and
// applies the floors of a broad search; substitute lets an unavailable kind stand in for another;
// morale scales by the shooter's morale; selector picks the weapon (GetWeapon's variant);
// armourVariant is how the target's armour is known; closeBonus lets an armoured shooter rate
// close infantry highly. Changes nothing it does not put back.
float ScoreFireOption(Unit& shooter, Unit& target, int32_t kind, bool wide, bool substitute, bool morale,
                      int32_t selector, int32_t armourVariant, bool closeBonus);

// The score of a kind-2 round kept only when the shot is likely enough for the rounds left.
void ConserveScarceRounds(Unit& shooter, float chance, Unit& target, float& score);

// The hit chance of a shot at the target after the ranging shots a second shot would have had.
float EstimateHitAfterRanging(Unit& shooter, int32_t kind, int32_t geometry, Unit& target, int32_t selector);

// The aim-error vector of a shot at the target for the geometry (flight steps).
void EstimateShotSpread(Unit& shooter, Unit& target, int32_t geometry, bool aimFlag, bool wide, float* outX,
                        float* outY);

// The geometry of a shot at the point: its flight steps; the 3-D distance to outDistance.
int32_t ShotGeometryFactor(Unit& shooter, int32_t weapon, int32_t shotKind, int32_t kind, float px, float py,
                           float height, float* outDistance);

// The kind that stands in for one the weapon has no round of at the scenario date: 0 takes 3,
// else 1; 1 and 2 take 3, else 0; 3 takes 1, else 0; the others stay.
int32_t SubstituteAmmunitionKind(int32_t weapon, int32_t kind);

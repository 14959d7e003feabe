#pragma once
#include <cstdint>

// Small factors of fire resolution: small-arm firepower by range and simple fall-offs.

// Firepower of a small arm at the range. Mode 0 none; 1 only machine guns of three or more, at
// double range; 2 only arms that fire on the move, single guns at two thirds; 3 all, arms that
// cannot fire on the move at two thirds.
float SmallArmFirepowerAtRange(int32_t smallArm, float range, int32_t mode);

// 0.0625 rising slowly to 0.125 at x = 0.85, then steeply to 1 at x = 1; all times (1 - y).
float PiecewiseLinearFactor(float x, float y);

// 1 at 0 falling to 0 at 200.
float LinearFalloff(float x);

// Kinds 2, 3 and 8 never count above 80 unless the flag is set.
void CapKindValue(int32_t kind, bool flag, float& value);

// Stretches a shot's flight by factor: the counted 32-bit count, the part of the total that the
// flight makes up, and the summed 32-bit sum, which moves with the total.
void ScaleShotCounts(float factor, int32_t& count, int32_t& sum, int32_t& total, int32_t& part);

#pragma once
#include <cstdint>

#include "units/GameDataTables.h"

// Small factors of fire resolution: small-arm firepower by range and simple fall-offs.

// The ranges at which a small arm's firepower is given, in metres.
inline constexpr float kSmallArmRangePoints[11] = {1.75f,  40.0f,  100.0f, 175.0f,  250.0f, 375.0f,
                                                   500.0f, 650.0f, 850.0f, 1200.0f, 1800.0f};

// Firepower of a small arm at the range. Mode 0 none; 1 only machine guns of three or more, at
// double range; 2 only arms that fire on the move, single guns at two thirds; 3 all, arms that
// cannot fire on the move at two thirds.
// Asked for every member slot of every candidate a unit scores, so it is inline.
inline float SmallArmFirepowerAtRange(int32_t smallArm, float range, int32_t mode)
{
    if (mode == 0)
        return 0.0f;
    const SmallArmRecord& arm = gSmallArmTable.Row(smallArm);
    const uint32_t count = arm.movingCount;
    float k = 1.0f;
    if (mode == 1) {
        if (count < 3)
            return 0.0f;
        range *= 2.0f;
    } else if (mode == 2) {
        if (count < 1)
            return 0.0f;
        if (count == 1)
            k = 0.6667f;
    } else if (mode == 3) {
        if (count < 1)
            k = 0.6667f;
    }
    if (range >= arm.range || range >= 1800.0f)
        return 0.0f;
    if (range <= kSmallArmRangePoints[0])
        return arm.Firepower(0);
    int i = 1;
    while (i < 10 && range > kSmallArmRangePoints[i])
        ++i;
    const float t =
        (range - kSmallArmRangePoints[i - 1]) / (kSmallArmRangePoints[i] - kSmallArmRangePoints[i - 1]);
    return (arm.Firepower(i - 1) + t * (arm.Firepower(i) - arm.Firepower(i - 1))) * k;
}

// 0.0625 rising slowly to 0.125 at x = 0.85, then steeply to 1 at x = 1; all times (1 - y).
float PiecewiseLinearFactor(float x, float y);

// 1 at 0 falling to 0 at 200.
float LinearFalloff(float x);

// Kinds 2, 3 and 8 never count above 80 unless the flag is set.
void CapKindValue(int32_t kind, bool flag, float& value);

// Stretches a shot's flight by factor: the counted 32-bit count, the part of the total that the
// flight makes up, and the summed 32-bit sum, which moves with the total.
void ScaleShotCounts(float factor, int32_t& count, int32_t& sum, int32_t& total, int32_t& part);

// The chance in 10,000 that infantry small arms jam on a shot, from the kind's close-range value
// (below 0.1 counted as 0.1) and the weather.
int32_t SmallArmJamChance(float closeRangeValue);

/*
 * Plain arithmetic on the arguments, with no state of its own; only the jam chance reads something
 * else, the current temperature.
 */
#include "units/fire/FireFactors.h"

#include "units/GameDataTables.h"
#include "units/weapons/WeaponRounds.h"

namespace {

int32_t RoundHalfUp(float value)
{
    // The cast cuts toward 0, so this rounds half up for values from 0: 2.5 gives 3.
    return static_cast<int32_t>(value + 0.5f);
}

} // namespace

float PiecewiseLinearFactor(float x, float y)
{
    // Both lines give 0.125 at 0.85, so there is no jump. Nothing is clamped: x = 1.1 gives about
    // 1.58.
    const float f = x < 0.85f ? 0.07352940738f * x + 0.0625f : 5.833334445953369f * x - 4.833334445953369f;
    return f * (1.0f - y);
}

float LinearFalloff(float x)
{
    return x < 200.0f ? 1.0f - 0.005f * x : 0.0f;
}

void CapKindValue(int32_t kind, bool flag, float& value)
{
    if ((kind == 2 || kind == 3 || kind == 8) && !flag && value > 80.0f)
        value = 80.0f;
}

void ScaleShotCounts(float factor, int32_t& count, int32_t& sum, int32_t& total, int32_t& part)
{
    count = RoundHalfUp(static_cast<float>(count) * factor);
    // Taken before part changes. With factor 1.5, total 30 and part 20, the rest stays 10, part
    // becomes 30, total 40, and sum grows by 10.
    const int32_t rest = total - part;
    part = RoundHalfUp(static_cast<float>(part) * factor);
    const int32_t newTotal = rest + part;
    sum += newTotal - total;
    total = newTotal;
}

int32_t SmallArmJamChance(float value)
{
    if (value < 0.1f)
        value = 0.1f;
    // A value of 0.1 gives 305, and large values approach 75. Temperature 0 then triples the 305
    // to 915.
    int32_t p = static_cast<int32_t>(23.0f / value + 75.0f);
    // Heat and cold both foul small arms: the temperature, not the state of the ground.
    switch (CurrentTemperature()) {
    case 0:
        p = p * 3;
        break;
    case 1:
        p = static_cast<int32_t>(static_cast<float>(p) * 1.5f);
        break;
    case 4:
        p = static_cast<int32_t>(static_cast<float>(p) * 1.25f);
        break;
    case 5:
        p = p * 2;
        break;
    default:
        break;
    }
    return p;
}

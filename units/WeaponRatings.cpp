/*
 * Turns two inputs, or one input and a random draw, into a single number, keeping nothing of its
 * own between calls.
 */
#include "units/WeaponRatings.h"

#include <cmath>

#include "framework/Random.h"

namespace {

float PositivePow(float base, float exponent)
{
    return base > 0.0f ? std::pow(base, exponent) : 0.0f;
}

} // namespace

float ExponentialBlend(float a, float b, bool bonus)
{
    // This return comes before the bonus, so a lone a is never raised.
    if (b <= 0.0f)
        return a;
    // With a and b both 10 the power term is about 16.4, giving 18.2, or 22.2 with the bonus.
    const float blend = (a + b + PositivePow(PositivePow(a, 1.4f) + PositivePow(b, 1.4f), 0.714f)) * 0.5f;
    return bonus ? blend * 1.22f : blend;
}

float LinearProductFactor(float a, float b)
{
    const float first = 25.0f * a + 50.0f;
    const float second = 0.1f * b + 0.8f;
    return first * second;
}

int32_t RollBand(float x)
{
    // For x = 12 the product runs from 8 to 18, so the band is 1 or 2.
    const int32_t n = static_cast<int32_t>((RandomFloat(0.8333f) + 0.6667f) * x);
    if (n < 8)
        return 0;
    if (n < 16)
        return 1;
    if (n < 24)
        return 2;
    return 3;
}

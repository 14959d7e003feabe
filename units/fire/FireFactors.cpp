#include "units/fire/FireFactors.h"

#include "units/GameDataTables.h"

namespace {

const float kRangePoints[11] = {1.75f,  40.0f,  100.0f, 175.0f,  250.0f, 375.0f,
                                500.0f, 650.0f, 850.0f, 1200.0f, 1800.0f};

int32_t RoundHalfUp(float value)
{
    return static_cast<int32_t>(value + 0.5f);
}

} // namespace

float SmallArmFirepowerAtRange(int32_t smallArm, float range, int32_t mode)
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
    if (range <= kRangePoints[0])
        return arm.Firepower(0);
    int i = 1;
    while (i < 10 && range > kRangePoints[i])
        ++i;
    const float t = (range - kRangePoints[i - 1]) / (kRangePoints[i] - kRangePoints[i - 1]);
    return (arm.Firepower(i - 1) + t * (arm.Firepower(i) - arm.Firepower(i - 1))) * k;
}

float PiecewiseLinearFactor(float x, float y)
{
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
    const int32_t rest = total - part;
    part = RoundHalfUp(static_cast<float>(part) * factor);
    const int32_t newTotal = rest + part;
    sum += newTotal - total;
    total = newTotal;
}

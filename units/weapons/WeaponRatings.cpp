/*
 * Reduces weapon, ground and chance data to single numbers, colours or bands. The functions keep
 * no state between calls: they read the weapon table, the current battle and the current map, and
 * fall back to neutral values when there is no battle or map. ChanceToColour discounts its value
 * and hands it to ChanceValueColour, which does the banding. RollBand draws from the random
 * generator, so repeated calls with one argument can differ.
 */
#include "units/weapons/WeaponRatings.h"

#include <cmath>
#include <initializer_list>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/fire/RoundBlast.h"

namespace {

// A negative base with a fractional exponent would make std::pow return NaN, so bases of 0 or less
// give 0.
float PositivePow(float base, float exponent)
{
    return base > 0.0f ? std::pow(base, exponent) : 0.0f;
}

// The battle's condition under which bare woods and longer arcs count (3).
constexpr int32_t kHardCondition = 3;

} // namespace

int32_t WeaponBlastRating(int32_t weapon, bool pointBlank)
{
    const WeaponRecord& record = gWeaponTable.Row(weapon);
    if (record.kind == 7)
        return 0;
    if (record.kind == 6)
        return static_cast<int32_t>(record.calibre * 400.0f + 0.5f);
    float s = 0.0f;
    float f = 0.0f;
    // The order is a preference: the first kind with a strength other than 0 is taken and later
    // ones are not compared.
    for (int32_t roundKind : {0, 3, 1, 2}) {
        s = RoundBlastStrength(weapon, roundKind);
        if (s != 0.0f) {
            f = RoundBlastFalloff(weapon, roundKind);
            break;
        }
    }
    if (s == 0.0f)
        return 0;
    if (!pointBlank) {
        // Rated at a few metres, further for mortar bombs that burst on the ground around a crew.
        float d = record.calibre * 0.04947f + 1.0f;
        if (record.kind == 5)
            d += 6.0f;
        // Calibre 75 gives 75 * 0.04947 + 1, about 4.7; calibre 100 would give 5.9 and is held at
        // 5.5. Kind 5 starts 6 further out, hence its higher cap.
        const float cap = record.kind == 5 ? 18.0f : 5.5f;
        if (d > cap)
            d = cap;
        ScaleByRangeFalloff(s, d, f);
        s *= 0.75f;
        if (record.kind == 5)
            s *= 1.489f;
    } else {
        ScaleByRangeFalloff(s, 6.0f, f);
        // A weapon that has a burst at all rates at least 1 here; one without has already returned
        // 0.
        if (s < 1.0f)
            s = 1.0f;
    }
    return static_cast<int32_t>(s + 0.5f);
}

float ScaledRangeFactor(float x)
{
    if (x <= 45.0f)
        return 1.0f;
    // Both forms start from 1 at 45, so there is no jump: 90 gives 2, or 3 under the hard
    // condition, and 135 gives 3 or 5.
    const float value = x < 135.0f ? x / 45.0f : 3.0f;
    return gBattle && gBattle->settingB == kHardCondition ? 2.0f * value - 1.0f : value;
}

float TerrainCoverFactor(float x, float y)
{
    const Battlefield* map = Battlefield::Current();
    // Without a map the type is 0, which reaches the default and lets the full hit through.
    const int32_t type = map ? map->TerrainAt(x, y) : 0;
    const bool bare = gBattle && gBattle->settingA == kHardCondition;
    switch (type) {
    case 6:
    case 11:
    case 20:
    case 30:
        return bare ? 0.7f : 0.25f;
    case 7:
    case 12:
    case 21:
    case 31:
        return bare ? 0.4f : 0.1f;
    case 19:
    case 23:
    case 25:
    case 26:
    case 33:
    case 35:
    case 41:
    case 44:
        return 0.8f;
    case 24:
    case 34:
        return 0.7f;
    case 22:
    case 32:
        return 0.1f;
    default:
        return type >= 45 && type <= 50 ? 0.1f : 1.0f;
    }
}

void ChanceValueColour(float v, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    // A fitted curve brings the value onto a scale of about 0 to 10. For example, 100 gives about
    // 5.29, which the bands below turn into pure green 236.
    float g;
    if (v < 6.0f)
        g = 0.0f;
    else if (v <= 340.0f)
        g = static_cast<float>(-0.133806215 + 0.0515871362 * v + 0.0001408434 * v * v -
                               1.37216828e-06 * v * v * v + 2.24671938e-09 * v * v * v * v);
    else
        g = 10.0f;
    float r = 0.0f, gr = 0.0f, b = 0.0f;
    // Neighbouring bands meet at 2.5, 5 and 7 with equal components, so a changed limit needs
    // changed slopes too.
    if (g > 7.0f) {
        b = (g - 7.0f) / 3.0f;
        gr = (1.0f - b) * 0.5f;
    } else if (g > 5.0f) {
        gr = 1.0f - (g - 5.0f) * 0.25f;
    } else if (g > 2.5f) {
        r = 1.0f - (g - 2.5f) * 0.4f;
        gr = 1.0f;
    } else {
        r = 1.0f;
        gr = 0.4f * g;
    }
    // Clamping comes first because converting an out-of-range float to a byte is undefined.
    auto byte = [](float c) {
        c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
        return static_cast<uint8_t>(255.0f * c);
    };
    red = byte(r);
    green = byte(gr);
    blue = byte(b);
}

void ChanceToColour(float value, float, int32_t kind, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    ChanceValueColour(ShotKindFactor(kind, 1, 0, nullptr) * value, red, green, blue);
}

float ExponentialBlend(float a, float b, bool bonus)
{
    if (b <= 0.0f)
        return a;
    // The mean of the plain sum and a power sum, 0.714 being about 1 / 1.4. Two tens give (20 +
    // 16.4) / 2, about 18.2.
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
    // The cast drops the fraction. An x of 12 spans about 8 to 18, so it lands in band 1 or 2.
    const int32_t n = static_cast<int32_t>((RandomFloat(0.8333f) + 0.6667f) * x);
    if (n < 8)
        return 0;
    if (n < 16)
        return 1;
    if (n < 24)
        return 2;
    return 3;
}

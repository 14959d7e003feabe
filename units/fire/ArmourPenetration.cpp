/*
 * Works out the armour a round defeats, choosing the formula from the weapon's number and kind and
 * the round kind. Where striking velocity counts, the path runs from the round row through the
 * velocity left at the range to a large- or small-calibre formula, the hard-plate correction, the
 * row's own factor, break-up on the plate and random spread. The only state carried from call to
 * call is that of the shared random generator, so adding, dropping or reordering a draw changes
 * the results that follow.
 */
#include "units/fire/ArmourPenetration.h"

#include <algorithm>
#include <cmath>

#include "framework/Random.h"
#include "units/GameDataTables.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr int32_t kNoRoundKind = 11;
// Below this a round counts as small calibre, above the next as large; between, a blend.
constexpr float kSmallCalibreLimit = 13.0f;
constexpr float kLargeCalibreLimit = 27.0f;
// The tungsten core of a composite round is a little over half the bore.
constexpr float kCoreDiameter = 0.571f;
constexpr float kFeetPerMetre = 3.28f;

bool IsChargeThatDefeatsAnyArmour(int32_t weapon)
{
    switch (weapon) {
    case 193:
    case 195:
    case 197:
    case 198:
    case 199:
    case 201:
        return true;
    default:
        return false;
    }
}

// A power whose base is not positive gives 0, so bad data never turns into NaN.
float PositivePow(float base, float exponent)
{
    return base > 0.0f ? std::pow(base, exponent) : 0.0f;
}

float ChargePenetration(const RoundRecord& round, float scale, bool randomise)
{
    // A negative product is raised to 0, since its square root would be NaN. Randomising then
    // scales the result by 0.85 to 1.15.
    float pen = std::sqrt(std::max(0.0f, round.factor * round.mass)) * scale;
    if (randomise)
        pen *= RandomFloat(0.3f) + 0.85f;
    return pen;
}

// Thresholds of a round breaking up on the plate, each moved by a random factor when randomising.
float Jitter(float value, float spread, bool randomise)
{
    if (!randomise)
        return value;
    // The size is drawn before the direction. With a spread of 0.2, a value of 0.8 ends between
    // about 0.67 and 0.96.
    const float f = 1.0f + RandomFloat(spread);
    return RandomInt(2) == 0 ? value * f : value / f;
}

bool IsCappedFamily(uint32_t projectile)
{
    return projectile == 4 || projectile == 8 || projectile == 9 || projectile == 10;
}

} // namespace

float PenetrationSpread(float u)
{
    const double c[10] = {0.8141308608, 3.5542721429,  -56.790875937, 492.62235818,  -2371.4491787,
                          6699.9682539, -11363.428135, 11367.237275,  -6175.3853685, 1404.1352896};
    // Horner's scheme, from the highest power down. It runs in double because coefficients in the
    // thousands cancel to a result near 1.
    double p = 0.0;
    for (int i = 9; i >= 0; --i)
        p = p * u + c[i];
    return static_cast<float>(p);
}

float VelocityAtRange(int32_t weapon, int32_t roundKind, float range, float* outVelocity)
{
    float vm = 0.0f;
    const RoundRecord& round = gRoundTable.Row(FindWeaponRound(0, weapon, roundKind, &vm));
    if (range <= 0.0f)
        range = 0.000001f;
    // A row without mass counts as 14 and a missing velocity as 1, so neither divides by 0 below.
    const float mass = round.mass > 0.0f ? round.mass : 14.0f;
    if (vm <= 0.0f)
        vm = 1.0f;
    float d = std::max(0.0f, gWeaponTable.Row(weapon).calibre);
    // This round flies as its core alone: a bore of 76.2 counts as about 43.5 for the drag.
    if (roundKind == 2 && round.projectile == 12)
        d *= kCoreDiameter;
    // With drag the exponent is negative. It grows with range, drag and the square of the bore and
    // shrinks with mass; e to this power is the share of the velocity that is left.
    const float c = static_cast<float>(-1.8616887591498678e-10 * range * d * d * round.drag / mass);
    const float decay = static_cast<float>(std::exp(static_cast<double>(c)));
    if (outVelocity)
        *outVelocity = vm * decay;
    const float denominator = vm * (decay - 1.0f);
    // No measurable slowing: the time is the plain one, not 0 / 0.
    if (decay - 1.0f == 0.0f || !std::isfinite(denominator))
        return range / vm;
    // With c = -0.1, a range of 1000 and a starting velocity of 800, this gives about 1.31 s,
    // against 1.25 s without slowing.
    return c * range / denominator;
}

float LargeCalibrePenetration(int32_t roundRow, int32_t roundKind, float calibre, float velocityFps,
                              bool hard)
{
    const RoundRecord& round = gRoundTable.Row(roundRow);
    if (calibre <= 0.0f)
        return 0.0f;
    // A, B and D0 are the velocity, mass and calibre of a reference round and K its penetration:
    // at exactly those values each ratio in the product is 1 and the result is K x F. A is in feet
    // per second, so 2427.2 is 740 m/s x 3.28.
    float A, B, K, D0, e1, e2, e3, F = 1.0f;
    if (roundKind == 2) {
        if (round.projectile == 12) {
            A = 3949.12f;
            B = 7.9f;
            K = 279.0f;
        } else {
            A = 3400.048f;
            B = 9.4f;
            K = 247.0f;
        }
        D0 = 76.2f;
        e1 = 1.017f;
        e2 = 1.536f;
        e3 = 0.547f;
        if (round.cap == 0)
            F = 0.79f;
    } else if (roundKind == 1 && (round.projectile == 6 || round.projectile == 7)) {
        A = 2591.2f;
        B = 55.0f;
        K = 167.0f;
        D0 = 122.0f;
        e1 = 1.0714f;
        e2 = 1.48f;
        e3 = 0.7143f;
        F = hard ? 1.06f : 1.0f;
        if (round.projectile == 7)
            F *= 0.95f;
    } else {
        A = 2427.2f;
        B = 14.96f;
        K = 131.0f;
        D0 = 75.0f;
        e1 = 1.0714f;
        e2 = 1.4283f;
        e3 = 0.7143f;
        // Round kinds other than 1 keep F at 1 here. Projectile 1 with cap 0 against a plate that
        // is not hard gets 1.16 x 0.828 x 1.05, about 1.01.
        if (roundKind == 1) {
            if (IsCappedFamily(round.projectile))
                F = hard ? 1.1f : (round.cap == 2 ? 1.0f : 0.95f);
            else
                F = (hard ? 0.95f : 1.16f) * (round.cap == 0 ? 0.828f : 1.0f);
            if (round.projectile == 1 || round.projectile == 9)
                F *= 1.05f;
            if (round.projectile == 3 || round.projectile == 7 || round.projectile == 10)
                F *= 0.95f;
        }
    }
    const float mass = round.mass;
    // Mass enters as mass over calibre cubed, so a round counts by how heavy it is for its bore. A
    // row with no mass, or a round with no velocity, makes the whole product 0.
    return K * PositivePow(calibre / D0, e1) * PositivePow(velocityFps / A, e2) *
           PositivePow((mass * D0 * D0 * D0) / (B * calibre * calibre * calibre), e3) * F;
}

float HardPlateWeight(int32_t hardness)
{
    // Under 300 the weight would exceed 1, but HardPlateCorrection has returned before asking for
    // it.
    return hardness < 380 ? static_cast<float>(380 - hardness) * 0.0125f : 0.0f;
}

float HardPlateCorrection(float large, int32_t roundKind, float calibre, int32_t hardness,
                          float thicknessRatio)
{
    // No plate (or no bore) to judge against: nothing to correct, rather than a division by 0.
    if (hardness <= 300 || thicknessRatio <= 0.0f || calibre <= 0.0f)
        return large;
    const float t = calibre * thicknessRatio;
    const float d = roundKind == 2 ? calibre * kCoreDiameter : calibre;
    const float q = 9.7707f * std::pow(d, -0.221f) * std::pow(t, 0.2821f) *
                    std::pow(static_cast<float>(hardness), -0.4363f);
    // Only a q between 0 and 1 changes the value; the negated comparison also sends NaN out here.
    if (!(q < 1.0f) || q <= 0.0f)
        return large;
    const float w = HardPlateWeight(hardness);
    // At hardness 340 the weight is 0.5, so a q of 0.8 gives 0.5 + 0.5 / 0.8 = 1.125 times the
    // large value.
    return w * large + (1.0f - w) * large / q;
}

float SmallCalibrePenetration(float mass, float velocityFps, float calibre, int32_t hardness)
{
    if (calibre <= 0.0f)
        return 0.0f;
    // Feet per second and pounds become metres per second and kilograms before they enter the
    // formula.
    const float v = static_cast<float>(velocityFps * 0.3048780487804878);
    const float m = std::max(0.0f, mass) * 0.45454545f;
    // The cap keeps 500 - h at 50 or more. Below a calibre of 39.75 the logarithm is negative and
    // only adds to that, so the divisor stays clear of 0 for the calibres under 27 that
    // ArmourPenetrationAtRange sends.
    const float h = static_cast<float>(std::min(hardness, 450));
    const float s = ((14.35f * v * std::sqrt(m) / std::pow(calibre, 1.5f)) +
                     1244.0f / ((500.0f - h) - 160.0f * std::log10(calibre / 39.75f)) - 17.21f) *
                    calibre / std::sqrt(h);
    // Slow rounds drive the sum below 0; they defeat nothing, and NaN ends as 0 as well.
    return s > 0.0f ? s : 0.0f;
}

float PlateThicknessOverCalibre(float armourValue, float slopeFactor, float calibre)
{
    // The slope factor is the armour value over the thickness: the thickness is their quotient.
    if (calibre <= 0.0f || slopeFactor <= 0.0f)
        return 0.0f;
    // An armour value of 100 with a slope factor of 2 is a 50 mm plate, so a 50 mm bore gives 1.
    // The 0 returned above makes HardPlateCorrection change nothing and lies under every break-up
    // threshold.
    return armourValue / slopeFactor / calibre;
}

float ArmourPenetrationAtRange(bool randomise, float range, int32_t weapon, int32_t roundKind, bool hardFlag,
                               int32_t hardness, float thicknessRatio, bool* outShatter, float* outEnergy,
                               float* outVelocity)
{
    // This return comes before any output is written, so the caller's variables keep what they
    // held.
    if (roundKind == kNoRoundKind || roundKind == 5 || roundKind == 4)
        return 0.0f;
    const bool hard = hardFlag || hardness >= 400;
    if (outEnergy)
        *outEnergy = 0.0f;
    // The small-calibre formula divides by the root of the hardness, so a 0 must not reach it.
    if (hardness < 200)
        hardness = 200;
    float vm = 0.0f;
    const int32_t row = FindWeaponRound(0, weapon, roundKind, &vm);
    const RoundRecord& round = gRoundTable.Row(row);
    const WeaponRecord& record = gWeaponTable.Row(weapon);
    const uint32_t kind = record.kind;
    bool shatter = false;
    float v = 0.0f;
    float pen = 0.0f;

    // Tested first, so these weapons get 9999 whatever their kind, with velocity and energy left
    // at 0.
    if (IsChargeThatDefeatsAnyArmour(weapon)) {
        pen = 9999.0f;
    } else if (kind == 9) {
        const float u = randomise ? RandomUnit() : 0.2f;
        // Without randomising, u = 0.2 gives about 32 mm. Range and plate play no part.
        pen = (1.0f - std::pow(u, 0.07f)) * 300.0f;
    } else if (kind == 2 || kind == 3 || (kind == 1 && weapon != 209)) {
        const float mass = round.mass;
        if (roundKind == 3) {
            // For this round kind the row's factor is the penetration itself, the same at every
            // range.
            pen = round.factor;
            if (randomise)
                pen *= PenetrationSpread(RandomUnit());
            // 2.624 is 0.8 x 3.28: the energy is taken at 80 percent of the starting velocity, in
            // feet per second.
            v = vm * 2.624f;
            if (outEnergy)
                *outEnergy = 0.5f * mass * v * v;
        } else {
            float striking = 0.0f;
            VelocityAtRange(weapon, roundKind, range, &striking);
            v = striking * kFeetPerMetre;
            if (outEnergy)
                *outEnergy = 0.5f * mass * v * v;
            const float d = record.calibre;
            float large = 0.0f;
            float small = 0.0f;
            // Round kind 2 takes the large-calibre value at every bore, even one under the small
            // limit.
            if (d > kSmallCalibreLimit || roundKind == 2) {
                large = LargeCalibrePenetration(row, roundKind, d, v, hard);
                large = HardPlateCorrection(large, roundKind, d, hardness, thicknessRatio);
            }
            if (d < kLargeCalibreLimit && roundKind != 2)
                small = SmallCalibrePenetration(mass, v, d, hardness);
            if (d >= kLargeCalibreLimit || roundKind == 2)
                pen = large;
            else if (d > kSmallCalibreLimit)
                pen = ((kLargeCalibreLimit - d) * large + (d - kSmallCalibreLimit) * small) / 14.0f;
            else
                pen = small;
            // A factor of 0 leaves the value as it is; multiplying by it would wipe the
            // penetration out.
            if ((roundKind == 1 || roundKind == 2) && round.factor != 0.0f)
                pen *= round.factor;
            if (roundKind == 0) {
                // The square term takes more from large values: 100 becomes about 55.3 and 200
                // about 107.9.
                pen = 0.5662f * pen - 0.0001336f * pen * pen;
                if (randomise)
                    pen *= RandomFloat(0.3f) + 0.85f;
            } else if (roundKind == 1) {
                // Before jitter, a brittle round breaks up from a ratio of 0.5 and loses 13
                // percent; the others hold until 0.8 and lose 5. Both also need 2040 feet per
                // second.
                const bool brittle = hard && !IsCappedFamily(round.projectile);
                float a = brittle ? 0.5f : 0.8f;
                float c = brittle ? 0.13f : 0.05f;
                float b = 2040.0f;
                // These draws are made before the test, in this order, whatever the ratio and
                // velocity turn out to be.
                a = Jitter(a, 0.2f, randomise);
                b = Jitter(b, 0.2f, randomise);
                c = Jitter(c, 0.4142f, randomise);
                if (thicknessRatio >= a && v >= b) {
                    shatter = true;
                    // An armour-piercing cap mostly holds the round together.
                    if (round.cap == 2) {
                        const float u = RandomUnit();
                        // When randomising, such a round still breaks up one time in eight;
                        // otherwise it never does.
                        if (u < 0.875f || !randomise)
                            shatter = false;
                    }
                    if (round.projectile == 6 || round.projectile == 7)
                        shatter = false;
                }
                // The loss comes before the spread, so a broken round still varies from shot to
                // shot.
                if (shatter)
                    pen *= 1.0f - c;
                if (randomise)
                    pen *= PenetrationSpread(RandomUnit());
            } else if (roundKind == 2 && randomise) {
                pen *= PenetrationSpread(RandomUnit());
            }
        }
    } else if (kind == 5 || kind == 8 || weapon == 209) {
        pen = ChargePenetration(round, 9.75f, randomise);
    } else if (kind == 4) {
        // Other round kinds of this weapon kind get a token 0.01 rather than 0.
        pen = roundKind == 0 ? ChargePenetration(round, 11.3f, randomise) : 0.01f;
    }
    if (outShatter)
        *outShatter = shatter;
    // Still 0 for the branches that work out no velocity.
    if (outVelocity)
        *outVelocity = v;
    return pen;
}

int32_t SpecialChargeOf(int32_t weapon)
{
    if (weapon == 191)
        return 3;
    if (weapon == 190)
        return 2;
    return 0;
}

float SpecialWeaponPenetration(int32_t attackClass, float range, bool hardFlag, int32_t hardness,
                               float thicknessRatio)
{
    // Nothing is drawn from the generator on this path.
    if (attackClass == 0 || attackClass == 1)
        return 0.1f;
    // Classes other than 0, 1 and 3 are all taken as weapon 190.
    const int32_t weapon = attackClass == 3 ? 191 : 190;
    const float pen = ArmourPenetrationAtRange(true, range, weapon, 1, hardFlag, hardness, thicknessRatio,
                                               nullptr, nullptr, nullptr);
    return pen < 0.1f ? 0.1f : pen;
}

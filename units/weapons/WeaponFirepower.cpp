/*
 * Rates a weapon at a given range as a single firepower number. WeaponFirepowerAtRange answers the
 * flame, sniper, anti-tank rifle and off-map kinds early with their own formulas. For the rest it
 * builds a blast part h and an armour part, scales both by the range factor f, and blends them by
 * weapon kind. The ammunition shares decide which rounds feed each part, and the final steps
 * reduce light weapons and mortars.
 */
#include <algorithm>
#include <cmath>

#include "units/GameDataTables.h"
#include "units/NationRules.h"
#include "units/weapons/WeaponRatings.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// The scale of every firepower value.
constexpr float kFirepowerScale = 110.0f;
// The standard target of the armour part: a plate at 35 degrees, 1,000 m away.
constexpr float kArmourRange = 1000.0f;
constexpr float kArmourAngle = 35.0f;

enum WeaponKind : uint32_t {
    kAntiTankGun = 1,
    kTankGun = 2,
    kFieldGun = 3,
    kMortarKind = 4,
    kOffMapArtillery = 5, // called in by an observer; its value grows with the range
    kFlameKind = 6,
    kSniperRifle = 7,
    kAntiTankRifle = 9,
};

float OffMapArtilleryFirepower(int32_t weapon, const WeaponRecord& record, float range, int32_t nation)
{
    const float b = static_cast<float>(WeaponBlastRating(weapon, false));
    const float t = WeaponDateFactor(nation, weapon, true);
    // Slower call-in means fewer rounds on the target.
    const float q = 1.22111f - 0.00152323f * t + 1.46794e-06f * t * t - 4.69374e-10f * t * t * t;
    float value = range * b * 0.000310077519379845f * q;
    switch (NationDateRow(nation, CurrentScenarioDate())) {
    case 0:
        value *= 0.89f;
        break;
    case 2:
        value *= 0.96f;
        break;
    default:
        value *= 0.92f;
        break;
    }
    if (record.artilleryClass == 3)
        value *= 0.6f;
    else if (record.artilleryClass == 1)
        value *= 1.3f;
    return value;
}

// The muzzle velocity of the first kind in order whose share is carried and whose round is to be
// had at the date; 0 when none is.
float FirstCarriedVelocity(int32_t weapon, const int32_t (&kinds)[4], const bool (&carried)[4], int count)
{
    for (int i = 0; i < count; ++i) {
        float velocity = 0.0f;
        if (carried[i] && FindWeaponRound(2, weapon, kinds[i], &velocity) != 0)
            return velocity;
    }
    return 0.0f;
}

// Ratings outside 0 to 7 are clamped to the ends, so they mean no share or the whole share.
float SpecialRoundShare(int32_t rating)
{
    static const float kShares[8] = {0.0f, 0.02f, 0.07f, 0.14f, 0.23f, 0.34f, 0.75f, 1.0f};
    return kShares[std::clamp(rating, 0, 7)];
}

} // namespace

float WeaponFirepowerAtRange(int32_t weapon, float size, float range, int32_t entry, bool lateRow,
                             int32_t nation, bool noAntiTank, float hardFactor)
{
    const WeaponRecord& record = gWeaponTable.Row(weapon);
    const float w = static_cast<float>(record.weight);
    switch (record.kind) {
    case kFlameKind: {
        float value = std::sqrt(w) * 0.038f;
        // The ramp reaches 1.0 at range 10, so the value does not jump there; at range 0 about 22%
        // is left.
        if (range < 10.0f)
            value *= 0.0778f * range + 0.222f;
        return value * kFirepowerScale;
    }
    case kAntiTankRifle:
        return 0.1f * kFirepowerScale;
    case kSniperRifle:
        return 0.15f * kFirepowerScale;
    case kOffMapArtillery:
        return OffMapArtilleryFirepower(weapon, record, range, nation) * kFirepowerScale;
    default:
        break;
    }

    int32_t shares[6] = {};
    // The shares are indexed by round kind and read as percentages: below 100 in slot 3, other
    // kinds may supply the velocity.
    WeaponAmmoInfo(weapon, lateRow, entry, shares);
    const bool few = shares[3] < 100;
    const bool mortar = record.kind == kMortarKind;

    // Clamping keeps a negative size from turning the fractional power into NaN. A zero size gives
    // q = 0, and x is then set to 100 instead of dividing by it.
    const float q = std::pow(std::max(size, 0.0f), 0.75f);
    const float x = q > 0.0f ? range * 3.34f / q : 100.0f;
    float f = 1.0f;
    // For guns f climbs from about 0.15 at x = 0 to about 1 at x = 100, so close range lowers the
    // value. Size 16 gives q = 8; at range 100, x is 41.75 and f about 0.68.
    if (x < 100.0f)
        f = mortar ? 0.153998f + 0.025335f * x - 5.9605e-05f * x * x + 9.07234e-07f * x * x * x
                   : 0.15419f + 0.01545f * x - 6.9951e-05f * x * x;

    float b = static_cast<float>(WeaponBlastRating(weapon, false));
    // Lifts weak ratings, 0 becoming 4, and meets the unchanged value at 50.
    if (b < 50.0f)
        b = 0.92f * b + 4.0f;
    float h = b * q * 0.0038910505836575876f * f;
    if (mortar) {
        h *= 0.85f;
    } else if (few) {
        // Kinds are tried in the order 0, 3, 1. The fourth entry only fills the array and is left
        // unread by the count of 3. A velocity near 770 leaves h as it is; a higher one raises it
        // slightly.
        const float velocity = FirstCarriedVelocity(
            weapon, {0, 3, 1, 0}, {shares[0] != 0, shares[3] != 0, shares[1] != 0, false}, 3);
        if (velocity > 0.0f)
            h *= std::pow(velocity, 0.15f) * 0.369f;
    }
    if (shares[4] != 0 && FindWeaponRound(2, weapon, 4, nullptr) != 0)
        h *= 1.2f;

    // Mortars keep this fixed armour part, as no penetration is worked out for them.
    float a = 0.15f;
    if (!mortar) {
        const float calibre = record.calibre;
        auto pen = [&](int32_t roundKind) {
            return ArmourValueOnTemporaryVehicle(!lateRow, kArmourRange, kArmourAngle, calibre, roundKind,
                                                 weapon);
        };
        float p = 0.0f;
        if (shares[1] == 0 && shares[2] == 0) {
            if (shares[3] == 0) {
                p = pen(0);
            } else if (shares[0] != 0 && few) {
                // A kind 3 share of 20 weighs 0.6 against 0.4 for kind 0; from 34 upwards kind 3
                // counts alone.
                const float s = std::min(1.0f, static_cast<float>(shares[3]) * 0.03f);
                p = s * pen(3) + (1.0f - s) * pen(0);
            } else {
                p = pen(3);
            }
        } else {
            const int32_t r = AdjustRatingForYear(static_cast<int32_t>(record.Rating(entry)), lateRow);
            // Rating 7 gives kind 2 the whole share in the blend below, so kind 1 would add
            // nothing there. Rating 5 mixes 66% of kind 1 with 34% of kind 2.
            if (r != 7)
                p = pen(1);
            if (r != 0 && shares[2] != 0) {
                const float s = SpecialRoundShare(r);
                p = (1.0f - s) * p + s * pen(2);
            }
        }
        a = std::pow(std::max(p, 0.0f), 1.1f) * std::pow(std::max(size, 0.0f), 0.35f) * 0.544f *
            0.006060606060606061f;
        if (few) {
            // The armour part prefers kind 1, then 3, 0 and 2, and its square root makes velocity
            // count for more than in the blast part.
            const float velocity = FirstCarriedVelocity(
                weapon, {1, 3, 0, 2}, {shares[1] != 0, shares[3] != 0, shares[0] != 0, shares[2] != 0}, 4);
            if (velocity > 0.0f)
                a *= std::sqrt(velocity) * 0.036f;
        }
    }
    // The root softens the range effect: f = 0.25 halves armour but quarters h. hardFactor touches
    // only this part.
    const float armour = a * std::sqrt(f) * hardFactor;

    float value = 0.0f;
    // With h = 0.4 and armour = 1.0 an anti-tank gun gets 0.7, a tank or field gun 0.88 and other
    // kinds 0.82. noAntiTank moves tank and field guns to the last formula, which favours
    // whichever part is larger.
    if (record.kind == kAntiTankGun)
        value = (h + armour) * 0.5f;
    else if ((record.kind == kTankGun || record.kind == kFieldGun) && !noAntiTank)
        value = 0.2f * h + 0.8f * armour;
    else
        value = 0.7f * std::max(h, armour) + 0.3f * std::min(h, armour);
    // The factor comes to about 1.0 at weight 1500, so there is no visible step; weight 100 keeps
    // about 41%.
    if (w < 1500.0f)
        value *= std::sqrt(w) * 0.02066f + 0.2f;
    if (mortar)
        value *= 0.86f;
    return value * kFirepowerScale;
}

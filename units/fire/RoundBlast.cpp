/*
 * Works out how hard a weapon's round bursts, how far the blast reaches, what mark it leaves and
 * how its size slows the crew. The functions find the weapon's round by kind in the round table,
 * then scale its mass by filler fraction, round kind and weapon kind.
 */
#include "units/fire/RoundBlast.h"

#include <cmath>

#include "units/GameDataTables.h"
#include "units/fire/CraterFigures.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// A charge thrown or placed by hand, and the two charges whose blast scores the ground: the 3 kg
// demolition charge and the improvised one.
constexpr int32_t kDemolitionShotKind = 8;
constexpr int32_t kDemolitionChargeWeapon = 194;
constexpr int32_t kImprovisedChargeWeapon = 196;

// High explosive carries its filler fraction; other rounds burst with a tenth of their mass.
float FillerFraction(const RoundRecord& round, int32_t roundKind)
{
    return roundKind == 0 ? round.factor : 0.1f;
}

} // namespace

float RoundBlastStrength(int32_t weapon, int32_t roundKind)
{
    const int32_t row = FindWeaponRound(2, weapon, roundKind, nullptr);
    // Row 0 stands for no round, so it is caught before the table is read.
    if (row == 0)
        return 0.0f;
    const RoundRecord& round = gRoundTable.Row(row);
    const WeaponRecord& record = gWeaponTable.Row(weapon);
    return BurstStrength(round.mass, FillerFraction(round, roundKind), static_cast<int32_t>(record.kind),
                         static_cast<int32_t>(record.barrels), roundKind);
}

float SmokeRoundLandingBlast(int32_t weapon)
{
    return SmokeLandingBlast(gRoundTable.Row(FindWeaponRound(0, weapon, 5, nullptr)).mass);
}

float LandingMarkBlast(int32_t shotKind, int32_t weapon, int32_t roundKind)
{
    // Smoke is tested first, so round kind 5 gets the small smoke mark whatever the shot kind.
    if (roundKind == 5)
        return SmokeRoundLandingBlast(weapon);
    if (shotKind == kDemolitionShotKind)
        return weapon == kDemolitionChargeWeapon ? 180.0f
                                                 : (weapon == kImprovisedChargeWeapon ? 60.0f : 0.0f);
    return RoundBlastStrength(weapon, roundKind);
}

float RoundBlastFalloff(int32_t weapon, int32_t roundKind)
{
    const RoundRecord& round = gRoundTable.Row(FindWeaponRound(0, weapon, roundKind, nullptr));
    float f;
    if (roundKind == 5) {
        f = round.mass > 0.0f ? std::pow(round.mass, 0.45f) : 0.0f;
    } else {
        // A kind 0 round of mass 6 and factor 0.1 gives a base of 0.6 and a radius of about 18;
        // kind 1 of the same mass gets a quarter, about 4.5. The 1.5 floor comes before the weapon
        // kind 3 factor, so there the least is 2.25.
        const float base = FillerFraction(round, roundKind) * round.mass;
        f = base > 0.0f ? 21.0f * std::pow(base, 0.3f) : 0.0f;
        if (roundKind == 1)
            f *= 0.25f;
        else if (roundKind == 2)
            f *= 0.1f;
        else if (roundKind == 3)
            f *= 0.75f;
        if (f < 1.5f)
            f = 1.5f;
    }
    if (gWeaponTable.Row(weapon).kind == 3)
        f *= 1.5f;
    return f;
}

float RoundSizeFactor(int32_t weapon, int32_t weaponKind, float roundSize, int32_t level)
{
    if (weaponKind == 6)
        return 5.0f;
    float f;
    if (roundSize <= 140.0f) {
        f = 2.831f + 0.3116f * roundSize - 0.0005464f * roundSize * roundSize;
        if (weaponKind == 4)
            f *= 0.7f;
        else if (gWeaponTable.Row(weapon).flags & 1)
            f *= 1.7f;
    } else {
        f = 115.0f;
    }
    // Level 2 is neutral: level 0 takes 1.5 times as long, level 1 1.25 times, level 3 0.775 and
    // level 4 0.7.
    if (level <= 1)
        f *= 1.5f - 0.25f * static_cast<float>(level);
    else if (level >= 3)
        f *= 1.0f - 0.075f * static_cast<float>(level);
    if (weaponKind == 3)
        f *= 0.6f;
    else if (weaponKind == 1)
        f *= 1.6f;
    return f;
}

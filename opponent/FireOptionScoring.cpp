/*
 * Rates how worthwhile it is for one unit to fire a given kind of round at another, as a number
 * from 0 to 3.4. ScoreFireOption settles aircraft, weapon and range first, may then swap the round
 * kind, and passes the case on by the target's armour and the weapon's shot kind: plate
 * penetration for armoured targets, area fire or bursting rounds for soft ones. The helpers may
 * return more than the limit, because morale and the final clamp are applied only at the end. Hit
 * estimates briefly alter the shooter and put it back.
 */
#include "opponent/FireOptionScoring.h"

#include <algorithm>
#include <cmath>

#include "opponent/ScoringContext.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/UnitDistance.h"
#include "units/fire/ArmourPenetration.h"
#include "units/fire/FireFactors.h"
#include "units/fire/RoundBlast.h"
#include "units/weapons/WeaponRatings.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// The highest score an option can get; ConserveScarceRounds also clamps to it before taking its
// deduction.
constexpr float kCap = 3.4f;
constexpr uint32_t kPillboxClass = 6;
// Calibre taken for a shooter without a weapon of its own.
constexpr float kNoWeaponCalibre = 8.0f;
// Blast per minute to loss chance per shot.
constexpr float kBlastToChance = 0.000909091f;

bool IsPillbox(Unit& u)
{
    // A unit without a vehicle type is simply no pillbox, so infantry can be passed in.
    const VehicleTypeRecord* type = u.VehicleType();
    return type && type->vehicleClass == kPillboxClass;
}

bool HasRound(int32_t weapon, int32_t kind)
{
    return FindWeaponRound(2, weapon, kind, nullptr) != 0;
}

// The first extra weapon of an infantry unit: its count and weapon number.
int32_t ExtraWeaponCount(Unit& u, int32_t* weapon)
{
    InfantryUnit* infantry = AsInfantry(u);
    if (!infantry)
        return 0;
    // The weapon number is written for infantry even when the count is 0, and left untouched for
    // other units, so callers test the count before using it.
    auto& inf = *infantry;
    if (weapon)
        *weapon = static_cast<int32_t>(inf.antitankWeapon);
    return inf.antitankCount;
}

bool AnyExtraWeapon(Unit& u)
{
    InfantryUnit* infantry = AsInfantry(u);
    if (!infantry)
        return false;
    auto& inf = *infantry;
    return inf.antitankCount > 0 || inf.explosiveCount > 0 || inf.assaultLevel > 0;
}

float SpreadLength(Unit& s, Unit& t, int32_t geometry, int32_t weapon, bool wide)
{
    float sx = 0.0f;
    float sy = 0.0f;
    const bool aimFlag = (gWeaponTable.Row(weapon).flags & 1) != 0;
    EstimateShotSpread(s, t, geometry, aimFlag, wide, &sx, &sy);
    // The two spread components are joined into one length: 3 and 4 give 5.
    return std::sqrt(sx * sx + sy * sy);
}

int32_t HeadCount(Unit& u)
{
    InfantryUnit* infantry = AsInfantry(u);
    // This is the full strength of the unit's type, not the men still standing; units other than
    // infantry count 0.
    return infantry ? infantry->Type().men : 0;
}

bool HasCategory(Unit& u)
{
    InfantryUnit* infantry = AsInfantry(u);
    return infantry && infantry->Type().category != 0;
}

// Direct fire at an armoured target: the expected share of hits that go through.
float ScoreAgainstArmour(Unit& s, Unit& t, int32_t w, int32_t c, int32_t smallArmsClass, int32_t k, float d,
                         bool wide, int32_t selector, int32_t armourVariant)
{
    const WeaponRecord& weapon = gWeaponTable.Row(w);
    const bool none = w == Unit::kNoWeapon;
    const float calibre = none ? kNoWeaponCalibre : weapon.calibre;
    const bool pillbox = IsPillbox(t);
    float pen = 0.0f;
    // These starting values stand for shot kinds that no branch below covers: nothing is pierced,
    // and whatever score remains is halved.
    float q = 0.5f;
    float f0 = 0.0f;
    bool closeAssault = false;
    // The shooter's close-assault worth, read again for the floor below: nothing between the two
    // readings changes what it depends on, so the first answer serves both.
    float assaultWorth = 0.0f;
    bool assaultWorthRead = false;
    int32_t extraWeapon = Unit::kNoWeapon;
    if (wide && ExtraWeaponCount(s, &extraWeapon) > 0 && d < gWeaponTable.Row(extraWeapon).maxRange + 40.0f) {
        // Carried anti-tank weapons take precedence over the shot kind, but only in the wide
        // estimate and up to 40 metres beyond their range. Penetration and hit chance are then
        // fixed values instead of being worked out from the round.
        pen = s.side.IsAxis() ? 95.0f : 500.0f;
        q = 0.35f;
        closeAssault = true;
    } else if (c == 0) {
        // Men without a gun go at armour with what they carry: a charge or a bundle of grenades
        // goes through where rifles do not.
        pen = SpecialWeaponPenetration(smallArmsClass, d, true, 450, 1.25f);
        if (!pillbox) {
            assaultWorth = s.GetAttackValue(d, nullptr, true, true);
            assaultWorthRead = true;
        }
        // An attack value of 250 gives a factor of 0.5. A pillbox is rated by distance alone, so
        // no attack value is read for it.
        q = pillbox ? LinearFalloff(d) : assaultWorth * 0.002f;
        if (d < 40.0f && AnyExtraWeapon(s)) {
            VehicleUnit* vehicle = AsVehicle(t);
            const bool open = vehicle && vehicle->GetArmorCoverage(selector) == 0;
            // This is a lower limit for the final score, applied after the hit factor so that a
            // poor q cannot shrink it. In the wide estimate stress lowers it: a stress of 30 turns
            // 1.0 into 0.7, and 100 or more leaves nothing.
            f0 = open ? 0.5f : 1.0f;
            if (wide)
                f0 *= (100.0f - std::min(s.stress, 100.0f)) * 0.01f;
        }
    } else if (c == 1 || c == 2 || c == 3 || c == 9) {
        // The negative value means not yet known: penetration depends on the plate struck, so it
        // is worked out in the loop below, at the first location that has a share.
        pen = -1.0f;
        float dist = 0.0f;
        const int32_t geometry = ShotGeometryFactor(s, w, c, k, t.x, t.y, t.GetElevation(), &dist);
        q = EstimateHitAfterRanging(s, k, geometry, t, selector);
    }

    float armour[Unit::kMaxHitLocations] = {};
    int32_t intDesc[Unit::kMaxHitLocations] = {};
    uint8_t byteDesc[Unit::kMaxHitLocations] = {};
    float shares[Unit::kMaxHitLocations] = {};
    float slopes[Unit::kMaxHitLocations] = {};
    int32_t count = 0;
    VehicleUnit* vehicle = AsVehicle(t);
    const bool hullDown = vehicle && vehicle->IsHullDownFrom(&s);
    // Only the rows with a share are read below. The plates are those of the type the shooter's
    // side takes the target for.
    if (vehicle)
        vehicle->GetSharedHitLocations(&s, wide, q, hullDown, armour, intDesc, byteDesc, shares, slopes,
                                       &count, calibre, armourVariant);
    else
        t.GetHitLocations(armourVariant, &s, wide, q, hullDown, armour, intDesc, byteDesc, shares, slopes,
                          &count, calibre);
    const VehicleTypeRecord* type = t.VehicleType();
    // Without a vehicle type the thickness is 0, and the 70 added in the divisor below still keeps
    // the division valid.
    const float thickness = type ? static_cast<float>(type->Armour(1)) : 0.0f;
    float sum = 0.0f;
    // The count is held to the size of the arrays, so a larger reported count cannot read past
    // them.
    for (int32_t r = 0; r < std::min(count, Unit::kMaxHitLocations); ++r) {
        if (shares[r] <= 0.0f)
            continue;
        if (pen < 0.0f)
            pen = ArmourPenetrationAtRange(false, d, w, k, byteDesc[r] != 0, intDesc[r],
                                           PlateThicknessOverCalibre(armour[r], slopes[r], calibre), nullptr,
                                           nullptr, nullptr);
        // Penetration more than a tenth above the armour counts the full share, and between 0.9
        // and 1.1 times the armour the share rises in a straight line. At 100 against 100 it is
        // (1.0 - 0.9) x 5, or half. Below that, only the wide estimate gives a little credit,
        // which grows with calibre and shrinks with thickness.
        const float a = armour[r];
        if (pen > 1.1f * a)
            sum += shares[r];
        else if (pen > 0.9f * a)
            sum += (pen / a - 0.9f) * 5.0f * shares[r];
        else if (wide && !none && pen >= 25.0f && !pillbox)
            sum += shares[r] * 0.2f * calibre / (thickness + 70.0f);
    }
    if (wide)
        sum *= 0.5f;
    // Apart from the fixed 5 for flagged vehicles, the rate is four fifths of the shots that fit
    // in a minute: a 6 second cycle gives 8.
    const float rate =
        SecondaryWeaponFlag(s) && s.kind == Unit::kVehicle ? 5.0f : 60.0f / ShotCycleSeconds(s) * 0.8f;
    // With half the hits going through and a rate of 8, this is 0.5 x 0.75 x 8 = 3.
    float score = sum * 0.75f * rate;
    const float floor = wide ? 0.1f : 0.05f;
    if (score < floor && !pillbox && c != 0)
        score = floor;
    // The hit factor comes after the first floor, so even a floored score falls when a hit is
    // unlikely.
    score *= q;
    if (k == 2)
        ConserveScarceRounds(s, q, t, score);
    score = std::max(score, f0);
    // A second, much smaller floor follows the hit factor, so that a gun's option against armour
    // other than a pillbox does not drop to nothing here.
    if (!pillbox && c != 0)
        score = std::max(score, k == 1 ? 0.002f : 0.001f);
    if (c == 0 && !t.IsCaptured() && t.spottedLevel >= 3 && !pillbox) {
        if (!assaultWorthRead)
            assaultWorth = s.GetAttackValue(d, nullptr, true, true);
        // An attack value of 250 puts a floor of 0.05 under the score. The value is still unread
        // at this point only when the close-assault branch was taken, which is why the flag is
        // checked first.
        score = std::max(score, assaultWorth * 0.0002f);
    } else if (closeAssault || (c == 1 && wide))
        score *= 2.5f;
    return score;
}

// Area fire against a soft target: the expected losses by blast and bullets.
float ScoreAreaFire(Unit& s, Unit& t, int32_t w, int32_t c, int32_t k, float d, bool substitute)
{
    float e = 0.0f;
    if (k == 4) {
        if (d > 250.0f)
            return 0.0f;
        // Full effect up to 50 metres, then falling with the square of the distance: 100 metres
        // leaves a quarter. The two formulas meet at 50, so there is no jump.
        const float f = d <= 50.0f ? 1.0f : 2500.0f / (d * d);
        const float b = w == Unit::kNoWeapon ? kNoWeaponCalibre : gWeaponTable.Row(w).calibre;
        e = (0.1292f * b * b - 2.49f * b - 7.246f) * 60.0f / ShotCycleSeconds(s) * 1.5f * f;
    } else {
        e = s.GetAttackValue(d, nullptr, true, true);
    }
    // Targets other than infantry get a flat conversion; the cover and manpower steps below are
    // meant for men.
    if (t.kind != Unit::kInfantry)
        return e * 0.007f;
    if (substitute) {
        // The sight value scales the fire, and for round kind 4 a value below 1 counts twice: 0.5
        // leaves a quarter.
        float cover = t.TraceSightTo(s.x, s.y, s.GetElevation(), true, false, false, c, false, nullptr);
        if (k == 4 && cover < 1.0f)
            cover *= cover;
        e *= cover;
    }
    float b0 = 0.0f;
    if (c == 0) {
        // The bearing factor is averaged with 1, so a factor of 0 still leaves half the fire and a
        // factor of 1 leaves it whole.
        e *= (ScaledRangeFactor(t.RelativeBearingTo(s.x, s.y, false, true)) + 1.0f) * 0.5f;
        b0 = static_cast<float>(RangeBandValue(d));
    }
    // The share of the remaining men lost in each of the five steps below; e = 1100 gives about
    // 0.2.
    const float h = e * 0.2f * kBlastToChance;
    const float men = static_cast<float>(t.GetRemainingMen()) + 1.0f + b0;
    float x = 0.0f;
    // Each step takes its share only from those not yet lost, so with h between 0 and 1 the losses
    // approach men without passing it. With men = 10 and h = 0.2 they run 2, 3.6, 4.88, 5.9 and
    // 6.72.
    for (int i = 0; i < 5; ++i)
        x += (men - x) * h;
    // Losses are set against the nominal strength of the unit: a type of 9 men gives a divisor of
    // 8, so 6.72 losses score 0.84.
    const float squads = std::round((static_cast<float>(HeadCount(t)) + 7.0f) * 0.5f);
    float score = squads > 0.0f ? x / squads : 0.0f;
    // Infantry with a nonzero category gains at close quarters by its remaining men: ten men at 20
    // metres add 30 x 10 x 0.0025 = 0.75.
    if (c == 0 && d < 40.0f && HasCategory(s))
        score += (40.0f - d * 0.5f) * static_cast<float>(s.GetRemainingMen()) * 0.1f * 0.025f;
    return score;
}

// Shells and rounds that burst near a soft target.
float ScoreBlastFire(Unit& s, Unit& t, int32_t w, int32_t c, int32_t k, bool substitute)
{
    float dist = 0.0f;
    // The flight time found here feeds the spread estimate; the distance it also reports is not
    // needed for the score.
    const int32_t geometry = ShotGeometryFactor(s, w, c, k, t.x, t.y, t.GetElevation(), &dist);
    float sx = 0.0f;
    float sy = 0.0f;
    const bool aimFlag = (gWeaponTable.Row(w).flags & 1) != 0;
    EstimateShotSpread(s, t, geometry, aimFlag, false, &sx, &sy);
    float spread = std::sqrt(sx * sx + sy * sy);
    // Blast strength times shots per minute, so a quick weapon can match a heavier but slower one.
    float v = RoundBlastStrength(w, k) * 60.0f / ShotCycleSeconds(s);
    if (substitute && t.kind == Unit::kInfantry) {
        const int32_t terrain = t.GetTerrainType();
        const bool sheltered =
            c == 4 && ((terrain >= 20 && terrain <= 22) || (terrain >= 30 && terrain <= 32));
        // Sight is traced to a point shifted by a tenth of the spread on each axis, not to the
        // target's exact position.
        const float c2 = s.TraceSightTo(t.x - sx * 0.1f, t.y - sy * 0.1f, t.GetElevation(), true, false,
                                        sheltered, c, false, nullptr);
        // Nothing seen, nothing hit: the spread is endless and the blast counts for nothing.
        spread = c2 > 0.0f ? spread / std::sqrt(c2) : 1e30f;
        // Poor sight counts twice: a value of 0.25 doubles the spread above and also cuts the
        // blast to a quarter here.
        v *= c2;
    }
    // However wide the spread, 15 percent of the blast is kept. The falloff changes its argument
    // in place, so it works on a copy and the larger of the two values is used.
    const float vLow = v * 0.15f;
    float vFar = v;
    ScaleByRangeFalloff(vFar, spread, RoundBlastFalloff(w, k));
    v = std::max(vLow, vFar);
    if (t.kind != Unit::kInfantry)
        return v * 0.007f;
    // A blast of 1100 a minute gives 1.0, which the shot kind then lowers to 0.65 or raises to
    // 1.35.
    float score = v * kBlastToChance;
    if (c == 1 || c == 9)
        score *= 0.65f;
    else if (c == 4)
        score *= 1.35f;
    // Infantry with a firing weapon is a far more rewarding target. With shot kind 4 the 1.0
    // becomes 1.35 x 2.75, about 3.7, which the caller cuts to 3.4.
    if (t.HasFiringWeapon(true, false))
        score *= 2.75f;
    return score;
}

} // namespace

int32_t SubstituteAmmunitionKind(int32_t weapon, int32_t k)
{
    // Kind 3 is preferred as the replacement for kinds 0, 1 and 2. The last choice in each case is
    // returned without asking whether the weapon has it, and kinds outside 0 to 3 come back
    // unchanged.
    switch (k) {
    case 0:
        return HasRound(weapon, 3) ? 3 : 1;
    case 1:
    case 2:
        return HasRound(weapon, 3) ? 3 : 0;
    case 3:
        return HasRound(weapon, 1) ? 1 : 0;
    default:
        return k;
    }
}

int32_t ShotGeometryFactor(Unit& shooter, int32_t weapon, int32_t shotKind, int32_t kind, float px, float py,
                           float height, float* outDistance)
{
    // The value called geometry elsewhere is this flight time; it has to be computed for the same
    // weapon, round and target point as the estimate it is passed to.
    return shooter.ShotFlightTime(weapon, shotKind, kind, nullptr, px, py, height, outDistance);
}

void EstimateShotSpread(Unit& shooter, Unit& target, int32_t geometry, bool aimFlag, bool, float* outX,
                        float* outY)
{
    int32_t weapon = Unit::kNoWeapon;
    int32_t shotKind = 0;
    // The shot kind comes from the shooter's weapon in slot 0 and the round kind from what the
    // unit currently holds, not from the option being scored.
    shooter.GetWeapon(&weapon, &shotKind, 0);
    // Round kinds above 10 are replaced by 0 before they reach the dispersion computation.
    const int32_t k = shooter.roundKind <= 10 ? static_cast<int32_t>(shooter.roundKind) : 0;
    shooter.ComputeShotDispersion(true, false, &target, target.x, target.y, geometry, shotKind, aimFlag, k,
                                  outX, outY);
}

float EstimateHitAfterRanging(Unit& shooter, int32_t kind, int32_t geometry, Unit& target, int32_t selector)
{
    // The estimate reads the shooter's own target and aim counter, so both are set as if it had
    // already ranged in and are restored below. A return added between the two would leave the
    // unit aiming at a target it had not chosen.
    Unit* savedTarget = shooter.target;
    const int16_t savedCounter = shooter.aimCounter;
    const float h = target.heightAboveGround;
    // A target between 0 and 1 above the ground, both ends excluded, does not count as still even
    // at speed 0.
    const bool still = target.speed == 0.0f && !(h > 0.0f && h < 1.0f);
    shooter.target = &target;
    // The counter is only raised: 0 becomes 3 against a still target and 2 against another, while
    // 5 stays 5.
    shooter.aimCounter = std::max<int16_t>(shooter.aimCounter, still ? 3 : 2);
    const float chance = shooter.EstimateFireChance(kind, geometry, &target, selector, 0);
    shooter.target = savedTarget;
    shooter.aimCounter = savedCounter;
    return chance;
}

void ConserveScarceRounds(Unit& shooter, float chance, Unit& target, float& score)
{
    // Clamping comes first so that the deduction shows even on very high scores: 5.0 becomes 3.4
    // and then 3.23.
    score = std::min(score, kCap) * 0.95f;
    const int32_t n = shooter.ammunition[2];
    if (n >= 5)
        return;
    // The fewer rounds of kind 2 remain, the better the chance must be to fire without a penalty:
    // 0.7 with one or none, 0.5 with two or three, 0.4 with four.
    const float lo = n <= 1 ? 0.7f : n <= 3 ? 0.5f : 0.4f;
    const float hi = n <= 1 ? 0.4f : n <= 3 ? 0.25f : 0.15f;
    if (chance >= lo)
        return;
    const bool sameTarget = shooter.target == &target;
    // Below the upper limit the shooter must already be aiming at this target, and below the lower
    // one its counter must exceed 1. With three rounds and a counter of 1, a chance of 0.3 keeps
    // its score while 0.2 is cut to 45 percent.
    const bool keep =
        chance < hi ? shooter.aimCounter > 1 && sameTarget : shooter.aimCounter != 0 && sameTarget;
    if (!keep)
        score *= 0.45f;
}

float ScoreFireOption(Unit& s, Unit& t, int32_t k, bool wide, bool substitute, bool morale, int32_t selector,
                      int32_t armourVariant, bool closeBonus)
{
    // 1.
    if (s.kind == Unit::kFortification || k == Unit::kNoRound)
        return 0.0f;
    // Aircraft are settled before weapon and range are looked at: two aircraft score 0 against
    // each other, and a single one on either side gives the full score.
    const bool sAir = s.kind == Unit::kAircraft;
    const bool tAir = t.kind == Unit::kAircraft;
    if (sAir && tAir)
        return 0.0f;
    if (sAir || tAir)
        return kCap;
    // 2.
    int32_t w = Unit::kNoWeapon;
    int32_t c = 0;
    const int32_t smallArmsClass = s.GetWeapon(&w, &c, selector);
    if (c == 5)
        return wide ? 0.2f : 0.0f;
    // 3.
    const float d = UnitDistance3D(s, t);
    const bool none = w == Unit::kNoWeapon;
    const WeaponRecord& weapon = gWeaponTable.Row(w);
    // 4.
    if (!none) {
        // The near limit is included and the far one is not. A weapon for 100 to 500 metres passes
        // from 100 up to just under 500, and in the wide estimate from 50 up to just under 550.
        float m = weapon.minRange;
        if (wide)
            m -= 50.0f;
        else if (s.kind == Unit::kVehicle && (c == 2 || c == 3))
            m = std::max(m, 8.0f);
        if (d < m || d >= weapon.maxRange + (wide ? 50.0f : 0.0f))
            return 0.0f;
    }
    // 5.
    if (substitute && s.spottedLevel < 5 && !HasRound(w, k))
        k = SubstituteAmmunitionKind(w, k);

    float score = 0.0f;
    const bool armoured = t.IsArmored(armourVariant, 0);
    if (armoured) {
        // 6.
        if (k == 4)
            return 0.0f;
        if (c == 7) {
            // A marksman reaches a vehicle's crew only while they look out: a closed-down vehicle
            // gives him nothing to aim at. (The roof, which the blast of a landing round reads,
            // does not decide it: an open-topped vehicle would otherwise be the one he never
            // fires at.)
            const VehicleUnit* vehicle = AsVehicle(t);
            score = vehicle && vehicle->buttonedUp ? 0.0f : 0.495f;
        } else if (c == 4) {
            // Penetration is taken once at distance 0 and compared with both locations below.
            const float base =
                ArmourPenetrationAtRange(false, 0.0f, w, k, false, 260, 1.0f, nullptr, nullptr, nullptr);
            VehicleUnit* vehicle = AsVehicle(t);
            const VehicleTypeRecord* type = vehicle ? &vehicle->Type() : nullptr;
            // Location 4 must come first, because its result is doubled before that of location 3
            // is added. Dividing by 3 afterwards gives a weighted mean: 0.6 and 0.3 make (1.2 +
            // 0.3) / 3 = 0.5. Without a vehicle type the loop does not run and the score stays 0.
            for (int32_t location = 4; location >= 3 && type; --location) {
                StruckPlate plate;
                const float armour = vehicle->GetArmourAt(s.x, s.y, s.GetElevation(), 1, location, 0, true,
                                                          75.0f, c, k, 0, &plate);
                if (base >= armour) {
                    float dist = 0.0f;
                    const int32_t geometry =
                        ShotGeometryFactor(s, w, c, k, t.x, t.y, t.GetElevation(), &dist);
                    const float spread = SpreadLength(s, t, geometry, w, wide);
                    // The chance that a single round misses: size 4 and spread 14 give 1 - 7 / 35
                    // = 0.8. No spread counts as a certain hit, which also avoids dividing by
                    // zero.
                    const float p =
                        spread > 0.0f ? std::max(0.0f, 1.0f - (type->size * 1.75f) / (spread * 2.5f)) : 0.0f;
                    const float n = std::trunc(60.0f / ShotCycleSeconds(s) - 1.0f);
                    // The chance of at least one hit within a minute. A 10 second cycle makes n 5,
                    // so six rounds at a miss chance of 0.8 give about 0.74; a cycle longer than a
                    // minute still counts as one round.
                    score += 1.0f - std::pow(p, n + 1.0f);
                }
                if (location == 4)
                    score *= 2.0f;
            }
            score /= 3.0f;
        } else if (c == 6) {
            const float range = weapon.maxRange;
            score = d <= range ? 1.0f : !wide ? 0.0f : d <= 2.0f * range ? 0.5f : 0.25f;
        } else {
            score = ScoreAgainstArmour(s, t, w, c, smallArmsClass, k, d, wide, selector, armourVariant);
        }
    } else {
        if (c == 0 || k == 4) {
            // 7.
            score = ScoreAreaFire(s, t, w, c, k, d, substitute);
        } else if (c == 1 || c == 2 || c == 3 || c == 4 || c == 9) {
            // 8 a.
            score = ScoreBlastFire(s, t, w, c, k, substitute);
        } else if (c == 7) {
            int32_t level = 0;
            // A headquarters is worth the shot at whatever distance passed the range test, other
            // soft targets only beyond 100 metres.
            score = t.IsHeadquarters(&level) || d > 100.0f ? 0.495f : 0.0f;
        } else if (c == 6) {
            const float range = weapon.maxRange;
            score = d <= range ? 1.5f : !wide ? 0.0f : d <= 2.0f * range ? 1.0f : 0.5f;
        }
        // 9.
        if (closeBonus && s.IsArmored(selector, 0) && t.kind == Unit::kInfantry && t.GetSpeedClass() <= 1 &&
            t.HasFiringWeapon(true, false)) {
            if (d < 100.0f)
                score = kCap;
            else if (d < 350.0f)
                score = std::max(score, (350.0f - 3.4f * d) * 0.004f);
        }
    }
    // 10.
    if (morale) {
        // Morale scales the unclamped score, so a very good option can absorb the loss: 6.0 at
        // state 5 becomes 2.1, where clamping first would leave 1.19. States below 4 change
        // nothing.
        const int32_t m = s.GetMoraleState();
        if (m >= 6)
            score *= 0.15f;
        else if (m == 5)
            score *= 0.35f;
        else if (m == 4)
            score *= 0.8f;
    }
    // 11.
    if (!(score >= 0.0f))
        score = 0.0f;
    // The negated comparison above catches NaN as well as negative values, so callers can compare
    // scores without a check.
    return std::min(score, kCap);
}

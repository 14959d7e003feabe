/*
 * Works out the chance that a shot hits a vehicle and rolls against it. The estimate finds weapon,
 * distance and flight time, drops shots outside the weapon's range, and sizes the target by what
 * shows of it. Shot kinds 1 and 9 then use a decay over flight time, and the others compare the
 * angle the target fills with the spread of the gun. Movement of either side lowers the result at
 * the end. Nothing is rolled in the estimate, so it also serves for weighing vehicles other than
 * the held target.
 */
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "opponent/Distance.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

// Multiplies the distance, so a poor aim level makes the target look farther off: at 500 m, level
// 0 counts as 3000 m and level 4 as 500 m.
const float kAimLevelFactor[5] = {6.0f, 3.6f, 2.2f, 1.4f, 1.0f};

int32_t ScaledSteps(int32_t steps)
{
    static const float kFactors[4] = {1.0f, 1.01f, 1.07f, 1.25f};
    const int32_t condition = gBattle ? gBattle->accuracyCondition : 0;
    // Conditions outside 1 to 3 leave the steps alone, which also keeps the index inside the
    // table. Condition 3 turns 40 steps into 50.
    if (condition >= 1 && condition <= 3)
        return static_cast<int32_t>(static_cast<float>(steps) * kFactors[condition]);
    return steps;
}

float RifleQualityFactor(int32_t level)
{
    static const float kFactors[6] = {0.7f, 0.85f, 1.0f, 1.133f, 1.267f, 1.4f};
    return kFactors[std::clamp(level, 0, 5)];
}

} // namespace

// Returns a chance from 0 to 1, and 0 for a null vehicle, a shot out of range or a target that
// shows too little. A flightSteps of 0 or less makes it work out the flight time itself.
float Unit::EstimateFireChance(int32_t roundKindUsed, int32_t flightSteps, Unit* vehicle, int32_t variant,
                               int32_t special)
{
    if (!vehicle)
        return 0.0f;
    int32_t weapon = kNoWeapon;
    int32_t shotKind = 0;
    if (special == 1 || special == 2) {
        weapon = 190;
        shotKind = 2;
    } else if (special == 3) {
        weapon = 191;
        shotKind = 2;
    } else {
        GetWeapon(&weapon, &shotKind, variant);
    }
    const WeaponRecord& record = gWeaponTable.Row(weapon);

    float d = 0.0f;
    int32_t steps = flightSteps;
    if (flightSteps > 0)
        d = DistanceToGroundPoint(vehicle->x, vehicle->y);
    else
        steps = ShotFlightTime(weapon, shotKind, roundKindUsed, nullptr, vehicle->x, vehicle->y,
                               vehicle->GetElevation(), &d);
    steps = ScaledSteps(steps);

    // Aircraft skip the range limits; their distance and flight time are scaled by the attack run
    // instead.
    if (kind == kAircraft) {
        d *= attackRunFactor;
        steps = static_cast<int32_t>(static_cast<float>(steps) * attackRunFactor);
    } else {
        if (d > record.maxRange)
            return 0.0f;
        const bool closeGun = kind == kVehicle && (shotKind == 2 || shotKind == 3) && special == 0;
        if (d < (closeGun ? 8.0f : record.minRange))
            return 0.0f;
    }

    const float seconds = 0.025f * static_cast<float>(steps);
    const VehicleTypeRecord* type = vehicle->VehicleType();
    float size = type ? type->size : 0.0f;
    // A target hull-down toward the gun shows it little more than its turret.
    if (IsHullDownToward(*vehicle, *this))
        size *= vehicle->IsSoftClass() ? 0.65f : 0.4f;

    float p = 0.0f;
    if (shotKind == 1 || shotKind == 9) {
        const float f = RifleQualityFactor(GetLevelFor(1));
        p = std::exp(-0.5556f * static_cast<float>(std::pow(seconds, 1.8f))) *
            (1.0f - 0.005f * std::min(stress, 100.0f)) * f;
        float visible = 0.0f;
        CanSeeUnit(vehicle, &visible);
        if (visible <= 0.0f)
            return 0.0f;
        // Full visibility leaves the size as it is, and the factor reaches 0 at a visibility of
        // about 0.22, hence the test that follows.
        size *= 1.2857f * visible - 0.2857f;
        // Too little of the target shows to aim at.
        if (size <= 0.0f)
            return 0.0f;
        p *= std::sqrt(size);
        if ((record.flags & 8) != 0 || crewServing)
            p *= 0.75f;
        // The ceiling rises with quality: f of 1 allows 0.9 at best, f of 1.4 about 0.95.
        p = std::min(p, 0.05f * f * f + 0.85f);
    } else {
        const float g = RoundSpreadFactor(roundKindUsed);
        if (type && type->vehicleClass == 6) {
            size *= 2.2f;
        } else {
            // Folding the bearing at 90 treats front and rear alike. The factor then climbs
            // without a jump from 1.5 head-on to 2.0 at 15 degrees and 2.5 from 35 degrees on.
            float b = vehicle->RelativeBearingToUnit(this, false, true);
            if (b > 90.0f)
                b = 180.0f - b;
            if (b <= 15.0f)
                size *= 1.5f + b / 30.0f;
            else if (b < 35.0f)
                size *= 2.0f + 0.025f * (b - 15.0f);
            else
                size *= 2.5f;
        }
        float visible = 0.0f;
        CanSeeUnit(vehicle, &visible);
        if (visible <= 0.0f)
            return 0.0f;
        size = size * (1.2857f * visible - 0.2857f) / QualityDispersionFactor();
        if (size <= 0.0f)
            return 0.0f;
        if (kind == kInfantry && (gInfantryTypeTable.Row(typeIndex).flags & 0x10000) != 0)
            size *= 0.33f;
        else if (kind == kVehicle && GetCrewOnDuty() < 3)
            size *= 0.85f;

        float effective = 100.0f;
        if (special == 0) {
            // Level 2 stands for a vehicle that is neither the held target nor active. An active
            // one the gun is not laid on gets the worst level, 0.
            int32_t level = 2;
            if (kind == kAircraft)
                level = 1;
            else if (vehicle == target)
                level = GetAimLevel(vehicle, shotKind);
            else if (vehicle->active)
                level = 0;
            effective = d * kAimLevelFactor[std::clamp(level, 0, 4)];
        }
        // Following the aim: the distance is to the target the unit holds, the speed that of the
        // vehicle the chance is asked for (the two differ when the opponent or the targeting line
        // weighs another vehicle).
        float tracking = seconds;
        if (target) {
            const float apart =
                Distance3D(x, y, GetElevation(), target->x, target->y, target->GetElevation());
            tracking = seconds * SightFactor(apart, 40.0f * (std::fabs(speed) + std::fabs(vehicle->speed)));
        }
        // The angle the target subtends, in units of the base spread.
        float angle = std::atan(2.0f * size / std::max(effective, 0.001f)) * 57.29578f * 47.619f;
        if (gBattle && gBattle->lightCondition == 3)
            angle *= 0.5f;
        // The first half second of flight costs nothing; beyond it the angle shrinks faster the
        // smaller g is.
        if (tracking > 0.5f)
            angle *= std::exp(-static_cast<float>(std::pow((tracking - 0.5f) / (1.3f * g), 1.2f)));
        // An angle of 10.9, from size 2 at an effective 1000 m, gives 3.6, then about 2.45 after
        // the power, and so a chance near 0.91.
        p = 1.0f - std::exp(-static_cast<float>(std::pow(0.33f * angle, 0.7f)));
    }

    // Speeds are per step and there are 40 steps a second. A target at 10 a second with 0.8
    // seconds of flight leaves 10/16 of the chance.
    const float targetSpeed = 40.0f * std::fabs(vehicle->speed);
    if (targetSpeed > 0.0f)
        p *= 10.0f / ((seconds + 0.2f) * 0.6f * targetSpeed + 10.0f);
    if (kind == kVehicle && (speed != 0.0f || IsTurning())) {
        float ownSpeed = 40.0f * std::fabs(speed);
        if (shotKind == 1)
            ownSpeed *= 2.0f;
        // The floor of 3 makes a vehicle that merely turns on the spot pay as well. It also keeps
        // the divisor away from 0 and the factor below 1.
        ownSpeed = std::max(ownSpeed, 3.0f);
        p *= 1.2f / (ownSpeed * (seconds + 0.75f) * (seconds + 0.75f));
    }
    // Counts as two independent tries: 0.3 becomes 0.51.
    if (shotKind == 3)
        p = 1.0f - (1.0f - p) * (1.0f - p);
    return std::clamp(p, 0.0f, 1.0f);
}

// The chance is handed out on a miss too, since ResolveShotAtVehicle sizes the miss by it. Without
// a target it is 0.
bool Unit::RollHitOnTarget(int32_t roundKindUsed, int32_t flightSteps, float* outChance)
{
    const float chance = EstimateFireChance(roundKindUsed, flightSteps, target, 0, 0);
    if (outChance)
        *outChance = chance;
    return RandomUnit() < chance;
}

float Unit::ScaleByQuality(float value, bool useLevelFor)
{
    static const float kFactors[5] = {0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
    const int32_t level = useLevelFor ? GetLevelFor(1) : GetQualityLevel();
    // Levels below 0 use the first entry. From 5 upward the factor grows by 0.075 a level, so
    // level 7 gives 1.45.
    if (level < 5)
        return value * kFactors[std::max(level, 0)];
    return value * (1.3f + 0.075f * static_cast<float>(level - 5));
}

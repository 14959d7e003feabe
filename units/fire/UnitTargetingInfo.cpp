#include <algorithm>
#include <cmath>

#include "opponent/Distance.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/fire/ArmourPenetration.h"
#include "units/fire/TargetingText.h"

PenetrationEffectEstimate gPenetrationEffectEstimate = nullptr;

namespace {

constexpr int kMaxLocations = 16;

float EffectOf(Unit* vehicle, int32_t weapon, int32_t shotKind, int32_t roundKind, float ratio,
               float velocity)
{
    const float raw = gPenetrationEffectEstimate
                          ? gPenetrationEffectEstimate(vehicle, weapon, shotKind, roundKind, ratio, velocity)
                          : std::clamp(ratio, 0.0f, 1.0f);
    return raw * 0.86364f + 0.13636f;
}

} // namespace

float Unit::TargetingInfoText(PString* text, int32_t roundKindUsed, Unit* vehicle)
{
    float estimate = 0.0f;
    if (vehicle) {
        int32_t weapon = kNoWeapon;
        int32_t shotKind = 0;
        GetWeapon(&weapon, &shotKind, 0);
        const float calibre = gWeaponTable.Row(weapon).calibre;
        const float range = Distance3D(x, y, GetElevation(), vehicle->x, vehicle->y, vehicle->GetElevation());
        const VehicleTypeRecord* type = vehicle->VehicleType();
        const bool emplaced = type && type->vehicleClass == 6;

        // A dug-in gun position is asked with the chance of a hit, which splits its shield from
        // its lower plate; any other vehicle with whether it shows the shooter only its turret.
        float hitChance = 0.0f;
        bool hullDown = false;
        if (emplaced)
            hitChance = IsArtillerySpotter()
                            ? 0.25f
                            : EstimateFireChance(ChooseAmmunition(vehicle, 1), 0, vehicle, 0, 0);
        else
            hullDown = IsHullDownToward(*vehicle, *this);
        int32_t count = 0;
        float chances[kMaxLocations] = {};
        float armour[kMaxLocations] = {};
        // The hit-location table reports each plate's slope factor (armour over thickness) in this
        // place; the penetration formula takes the plate's thickness over the bore, worked out from
        // it as the computer's fire scoring does, so the two judge a plate alike.
        float slopeFactors[kMaxLocations] = {};
        int32_t hardness[kMaxLocations] = {};
        uint8_t hardFlags[kMaxLocations] = {};
        vehicle->GetHitLocations(0, this, false, hitChance, hullDown, armour, hardness, hardFlags, chances,
                                 slopeFactors, &count, calibre);
        count = std::clamp(count, 0, kMaxLocations);

        int32_t attackClass = 0;
        if (weapon == kNoWeapon)
            GetAttackValue(range, &attackClass, false, false);
        float sum = 0.0f;
        float firstPen = 0.0f;
        for (int32_t i = count - 1; i >= 0; --i) {
            if (chances[i] == 0.0f)
                continue;
            // A weapon without a bore (a hand charge) is measured against the plate alone.
            const float ratio = PlateThicknessOverCalibre(armour[i], slopeFactors[i], calibre);
            float pen = 0.0f;
            float effect = 1.0f;
            if (weapon == kNoWeapon) {
                if (emplaced)
                    continue;
                pen = SpecialWeaponPenetration(attackClass, range, hardFlags[i] != 0,
                                               static_cast<int32_t>(hardness[i]), ratio);
            } else {
                float velocity = 0.0f;
                pen = ArmourPenetrationAtRange(false, range, weapon, roundKindUsed, hardFlags[i] != 0,
                                               static_cast<int32_t>(hardness[i]), ratio, nullptr, nullptr,
                                               &velocity);
                float r = 999.0f;
                if (armour[i] > 0.0f)
                    r = emplaced ? pen / armour[i] : pen * 1.1f / armour[i];
                effect = EffectOf(vehicle, weapon, shotKind, roundKindUsed, r, velocity);
            }
            if (i == 0)
                firstPen = pen;
            sum += effect * chances[i] * PenetrationWeight(pen, armour[i], emplaced);
        }

        // A turret facing the attacker that its first hit defeats easily counts for more.
        if (!emplaced && type && (type->flags & 2) != 0 && count > 0 && chances[0] > 0.0f &&
            vehicle->RelativeBearingTo(x, y, true, true) <= 90.0f && firstPen > 0.5f * armour[0]) {
            sum = (sum + 0.12f * chances[0]) / (0.12f * chances[0] + 1.0f);
        }

        const float cycle = GetFireRange(false, 1) + GetAimTime(false, true);
        if (cycle > 0.0f) {
            const float rate = 60.0f / cycle * 0.2f;
            if (rate > 1.0f)
                sum *= rate;
        }
        estimate = sum * 100.49f;
    }
    if (text)
        KillEstimateText(*text, estimate);
    return estimate;
}

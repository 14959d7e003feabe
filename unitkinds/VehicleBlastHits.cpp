// A round bursting at or near a vehicle: where it strikes, whether the blast defeats the armour
// there, and what the outcome does; with the struck face and hit location that direct hits share.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/fire/ArmourPenetration.h"
#include "units/fire/FireFactors.h"
#include "units/fire/RoundBlast.h"
#include "units/weapons/WeaponRatings.h"

namespace {

constexpr int32_t kTowedClass = 5;
constexpr float kRadians = 0.0174533f;
// Type flags: a front shield that spares the crew of frontal bursts, and a soft body that burns
// less readily but whose crew is hurt only when it is destroyed.
constexpr uint32_t kFrontShieldFlag = 0x100;
constexpr uint32_t kSoftBodyFlag = 0x400;
// A burst that comes down this steeply onto a roofed vehicle strikes the roof.
constexpr float kRoofAngle = 40.0f;
// Weapons whose charges do all their harm through the armour rules of the direct hit.
constexpr int32_t kCharges[] = {193, 195, 197, 198, 199, 201};
constexpr int32_t kLightCharge = 189;

bool IsCharge(int32_t weapon)
{
    return std::find(std::begin(kCharges), std::end(kCharges), weapon) != std::end(kCharges);
}

} // namespace

float VehicleUnit::ShotDamageValue(const ShotRecord* shot)
{
    if (!shot)
        return 0.0f;
    if (shot->attackValue > 0.0f)
        return shot->attackValue;
    return RoundBlastStrength(shot->weapon, shot->roundKind);
}

void VehicleUnit::TakeHit(float strength, int32_t blastCount, ShotRecord* item)
{
    ShotRecord none;
    ShotRecord* shot = item ? item : &none;
    if (!item) {
        none.landingX = x;
        none.landingY = y;
        none.landingHeight = GetElevation();
    }
    const VehicleTypeRecord& record = Type();
    const bool pillbox = record.vehicleClass == kPillboxClass;
    const int32_t kind = shot->shotKind;
    const float bx = shot->landingX;
    const float by = shot->landingY;
    const float bh = shot->landingHeight;
    // A round that falls onto the vehicle: the landed flag of a round from an aircraft.
    const bool fromAbove = shot->airShooter != 0;

    // A hand charge thrown at this vehicle. A burst carries the class of its best small arm, and
    // a machine gun's is no charge: its burst at a truck it aims at is an ordinary burst, felt at
    // any range the gun reaches, not a grenade bundle that reaches nothing beyond a throw.
    const int32_t charge = shot->target == this ? SpecialChargeOf(shot->weapon) : 0;
    if (charge != 0 && !fromAbove && shot->shooter)
        strength *= shot->shooter->EstimateFireChance(1, 0, this, 0, charge);

    if (!IsArmored(0, 0)) {
        float c = strength * 0.007f;
        if (record.flags & kSoftBodyFlag)
            c *= 0.5f;
        if (record.vehicleClass == kTowedClass) {
            c *= 0.2f;
            if (kind == 0 || kind == 7)
                c *= 0.25f;
        }
        if (RandomUnit() < c && kind != 7) {
            if (record.vehicleClass == kTowedClass) {
                ApplyDamage(true, false, false, 0.0f, false, false, 1.0f, c, false);
            } else {
                c = kind == 6 ? std::max(c, 0.8f) : std::clamp(c, 0.2f, 0.75f);
                const bool fire = RandomUnit() < c;
                const bool explodes = fire && RandomInt(2) == 0;
                PostSoundEvent(21);
                ApplyDamage(true, fire, explodes, 0.0f, false, false, 1.0f, c, false);
            }
        } else if (!(record.flags & kSoftBodyFlag)) {
            const bool wasActive = active != 0;
            ApplyDamage(false, false, false, strength / 275.0f, false, false, 1.0f, 0.0f, false);
            if (wasActive && !active && kind != 7)
                PostImpactSound(strength, x, y);
            AddCrewShock(c * 400.0f, false, false);
        }
        return;
    }

    int32_t location = 0;
    if (shot->topAttack) {
        location = 3;
    } else if (GetArmorCoverage(0) > 0 && !fromAbove && ImpactAngleFromAbove(bx, by, bh) >= kRoofAngle) {
        location = 3;
    } else if (fromAbove && (kind == 0 || kind == 3)) {
        location = RandomInt(3) == 0 ? 3 : 4;
    } else {
        float w = 0.0f;
        GetHitFacet(bx, by, false, true, &w);
        const float falloff = pillbox ? LinearFalloff(DistanceToGroundPoint(bx, by)) : 0.5f;
        location = RollHitLocation(false, false, w, false, falloff, nullptr);
        if (location == 5 || location == 6)
            location = pillbox ? 2 : 1;
    }
    int32_t face = 0;
    bool frontShield = false;
    if (location != 3 && location != 4) {
        face = GetHitFacet(bx, by, location == 0, true, nullptr);
        if (pillbox && location == 1 && face == 0 && kind != 0 && kind != 7 && RandomInt(100) < 90)
            location = 2;
        frontShield = (kind == 0 || kind == 7) && face == 0 && !shot->noFrontShield &&
                      (record.flags & kFrontShieldFlag) != 0;
    }

    StruckPlate plate;
    const float armour = GetArmourAt(bx, by, bh, 1, location, face, kind != 6 && kind != 9,
                                     charge == 3 ? 13.0f : 8.0f, 0, 1, 5, &plate);
    float pen = 0.0f;
    if (kind == 6) {
        if (pillbox)
            pen = RandomInt(2) == 0 ? 2.0f * armour : 0.0f;
        else
            pen = 500.0f * (1.0f - std::pow(0.1f, RandomUnit()));
    } else if (charge == 0 || charge == 1) {
        // Blast alone only gets through where there is no plate at all.
        pen = 0.1f;
    } else {
        pen = SpecialWeaponPenetration(charge, DistanceToGroundPoint(bx, by), plate.hardFlag, plate.hardness,
                                       plate.thicknessRatio);
    }
    if (pen > 0.2f)
        pen *= 0.9f + 0.2f * RandomUnit();

    const bool penetrated = pen > armour;
    if (penetrated) {
        if (kind == 0)
            PostSoundEvent(10);
        const float crewChance = strength * 0.0036363636f;
        float k = 0.0f;
        if (pillbox && (charge == 0 || charge == 1 || kind == 0 || kind == 7))
            k = 0.0f;
        else if (kind == 6 || kind == 9)
            k = 0.5f;
        else
            k = std::min(strength * 0.4f / static_cast<float>(std::max(record.toughness + 60, 1)), 0.8f);
        bool knockOut = false;
        bool fire = false;
        bool explodes = false;
        if (RandomUnit() < k) {
            knockOut = true;
            fire = RandomUnit() < 0.1f || kind == 6 || kind == 9;
            explodes = fire && RandomInt(2) == 0;
            // A pillbox put out of action always burns, but only a fire the round itself
            // started can make it explode.
            if (pillbox)
                fire = true;
        }
        ApplyDamage(knockOut, fire, explodes, crewChance, RandomInt(2) == 0, false, 1.0f, k, false);
        // The crew looks round for threats in the next step.
        soundTimer = 0;
    } else {
        if (kind == 0 && !pillbox)
            PostImpactSound(strength, x, y);
        ApplyNonPenetratingHit(strength, blastCount, frontShield, kind == 6 || kind == 9);
    }
    ApplyHitAftermath(strength, shot, penetrated, charge, 1, 1);
}

int32_t VehicleUnit::GetHitFacet(float px, float py, bool useTurret, bool allowSide, float* sideWeight)
{
    const float b = RelativeBearingTo(px, py, useTurret && GetTurretTraverseClass(), true);
    const int32_t endFace = b <= 90.0f ? 0 : 2;
    if (!allowSide)
        return endFace;
    int32_t face = -1;
    if (b <= 20.0f)
        face = 0;
    else if (b > 160.0f)
        face = 2;
    else if (b >= 70.0f && b <= 110.0f)
        face = 1;
    if (face >= 0) {
        if (sideWeight)
            *sideWeight = face == 1 ? 1.0f : 0.0f;
        return face;
    }
    const float g = b <= 90.0f ? b : 180.0f - b;
    const float p = g <= 35.0f ? (g - 20.0f) / 30.0f : g / 70.0f;
    if (sideWeight) {
        *sideWeight = p;
        return endFace;
    }
    return RandomUnit() < p ? 1 : endFace;
}

int32_t VehicleUnit::RollHitLocation(bool forceGun, bool upperOnly, float sideWeight, bool allowGun,
                                     float falloff, ShotRecord* shot)
{
    const VehicleTypeRecord& record = Type();
    const bool pillbox = record.vehicleClass == kPillboxClass;
    if (shot) {
        // A round that struck the vehicle directly comes in along its line from the gun.
        const bool direct = shot->struckUnit == this;
        const float a = direct ? ImpactAngleFromAbove(shot->startX, shot->startY, shot->startHeight)
                               : ImpactAngleFromAbove(shot->landingX, shot->landingY, shot->landingHeight);
        if (a >= 15.0f) {
            const float r = (a - 15.0f) * kRadians;
            const float top = (1.0f - std::cos(r) / (3.0f * std::sin(r) + std::cos(r))) * 1.0894f;
            if (RandomUnit() < top)
                return RandomInt(3) == 0 ? 3 : 4;
        }
    }
    if (forceGun && RandomInt(10) == 0 && !pillbox)
        return !hiddenHull && !upperOnly && RandomInt(5) != 0 ? 5 : 6;

    const bool upper = hiddenHull || upperOnly;
    const bool turret = record.hasTurret != 0;
    for (;;) {
        int32_t location = 0;
        if (pillbox) {
            if (RandomUnit() < PiecewiseLinearFactor(falloff, sideWeight))
                location = RandomInt(7) == 0 && allowGun ? 6 : 1;
            else
                location = 2;
        } else {
            const int32_t r = RandomInt(100);
            if (!upper && !turret)
                location = r < 75 ? 1 : r < 90 ? 2 : r < 98 ? 5 : 6;
            else if (!upper)
                location = r < 30 ? 0 : r < 78 ? 1 : r < 90 ? 2 : r < 98 ? 5 : 6;
            else if (!turret)
                location = r < 94 ? 1 : 6;
            else
                location = r < 70 ? 0 : r < 95 ? 1 : 6;
        }
        if (location == 5 && !(RandomUnit() < (sideWeight + 1.0f) * 0.5f))
            continue;
        if (location == 6 && !allowGun)
            continue;
        return location;
    }
}

void VehicleUnit::PostImpactSound(float strength, float px, float py)
{
    if (!gBattle)
        return;
    const Battlefield* map = Battlefield::Current();
    BattleEvent* event = gBattle->AddEvent(0);
    event->kind = BattleEvent::EventSound;
    event->x = px;
    event->y = py;
    event->height = (map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f) + 1.0f;
    event->soundNumber = static_cast<uint32_t>(1100 + 10 * RollBand(strength) + RandomInt(2));
    event->soundCode = 9;
    event->heard.Fill(1);
    event->sidePosition.Fill({px, py, event->height});
}

void VehicleUnit::ApplyNonPenetratingHit(float strength, int32_t blastCount, bool frontShield,
                                         bool heavyBlast)
{
    // Only an open crew suffers from a blast that does not go through.
    if (Type().vehicleClass == kPillboxClass || buttonedUp)
        return;
    float c = (static_cast<float>(blastCount) * 0.05f + 1.0f) * strength / 275.0f;
    if (frontShield)
        c *= 0.5f;
    if (heavyBlast)
        c = 0.6f;
    else if (c > 0.8f)
        c = 0.8f;
    ApplyDamage(false, false, false, c, true, true, 0.0f, 0.0f, false);
}

void VehicleUnit::ApplyHitAftermath(float strength, ShotRecord* shot, bool penetrated, int32_t chargeKind,
                                    int32_t gunMode, int32_t tracksMode)
{
    if (!active || !shot)
        return;
    const int32_t kind = shot->shotKind;
    if (kind == 6 || kind == 7 || kind == 9 || IsCharge(shot->weapon))
        return;
    const VehicleTypeRecord& record = Type();
    if (shot->weapon != kLightCharge && record.vehicleClass != kPillboxClass) {
        if (penetrated || kind != 0) {
            const float base = strength * 0.03f / static_cast<float>(std::max(record.toughness + 30, 1));
            float g = gunMode == 0 ? 0.0f : gunMode == 1 ? base * 0.33f : base * 2.0f;
            float m = tracksMode == 0 ? 0.0f : tracksMode == 1 ? base : base * 5.0f;
            m *= 0.35f;
            ScaleByClass(&m, kind == 0, true);
            m = std::min(m, 0.9f);
            if (shot->target == this && (kind == 4 || kind == 5)) {
                m *= 0.25f;
                g *= 2.5f;
            }
            bool struck = false;
            if (RandomUnit() < m) {
                DamageSubsystem(5);
                struck = true;
            }
            g = std::min(g, 0.3f);
            if (RandomUnit() < g) {
                DamageSubsystem(6);
                struck = true;
            }
            if (!struck) {
                if (tracksMode == 2)
                    m = 0.0f;
                if (gunMode == 2)
                    g = 0.0f;
                AddCrewShock((m + g) * 800.0f, false, false);
            }
        } else if (!immobilised && chargeKind == 3) {
            RollSubsystemDamage(strength, RandomInt(3) != 0 ? 5 : 6, shot->airShooter ? 0.03f : 0.04f);
        }
    }
    if (active && kind != 0 && record.toughness < 110 && BlastWrecksVehicle(shot))
        WreckAndBailOut();
}

bool VehicleUnit::BlastWrecksVehicle(ShotRecord* shot)
{
    const float blast = RoundBlastStrength(shot->weapon, shot->roundKind);
    const float d = std::max(DistanceToGroundPoint(shot->landingX, shot->landingY), 3.0f);
    float v = blast * 1.44f / std::exp2(2.4f * d);
    if (shot->target == this && (shot->shotKind == 2 || shot->shotKind == 3))
        v *= 0.6667f;
    v *= 0.75f + RandomFloat(0.5f);
    return static_cast<float>(Type().toughness) <= v;
}

void VehicleUnit::WreckAndBailOut()
{
    if (Type().vehicleClass == kPillboxClass)
        smoking = 1;
    else if (!smoking)
        abandoned = 1;
    for (int32_t i = GetRemainingMen(); i > 0; --i)
        if (RandomInt(2) == 0)
            ++casualties;
    for (int slot = 1; slot >= 0; --slot)
        if (auto* rider = dynamic_cast<InfantryUnit*>(passengers[slot]))
            rider->TakePassengerCasualties(0.5f);
    MarkKnockedOut();
    CreateCrewTeam(true, true);
    // The crew team takes the wreck out of the fight; with no one left to get out, the wreck
    // leaves it all the same.
    Deactivate();
    pendingChange = 1;
}

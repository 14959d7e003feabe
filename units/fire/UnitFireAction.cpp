#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "framework/Random.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/fire/ArmourPenetration.h"
#include "units/fire/FireFactors.h"
#include "units/fire/TrialFire.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// Ground distances (m) within which a vehicle's own shot bursts close enough to button it up:
// high explosive, then the other round kinds.
constexpr float kNearShotShell = 50.0f;
constexpr float kNearShotOther = 25.0f;

bool IsTrialFire()
{
    return gSimulationOnly || gNoSideEffects;
}

bool IsFlatGunfire(int32_t shotKind)
{
    return shotKind == 1 || shotKind == 2 || shotKind == 3 || shotKind == 9;
}

// The aim counter grows after a shot, except where the round kind or the range says otherwise.
// No rule of the game and no data row sets a unit's longRangeGun (and longReach is 0 in every
// shipped type), so for now every vehicle's counter grows at any range.
bool AimCounterGrows(Unit& unit, int32_t shotKind, int32_t roundKind, float distance)
{
    if (shotKind == 4)
        return roundKind >= 0 && roundKind < Unit::kAmmoTypes && unit.ammunition[roundKind] % 2 == 0;
    if (unit.kind == Unit::kVehicle && unit.longRangeGun && distance > 1000.0f) {
        const VehicleTypeRecord* type = unit.VehicleType();
        const float reach = type && type->longReach ? 4000.0f : 2500.0f;
        if (distance >= reach)
            return false;
        return RandomUnit() < 1.0f - (distance - 1000.0f) / (reach - 1000.0f);
    }
    return true;
}

} // namespace

void Unit::ResolveFireAt(int32_t roundKindUsed, int32_t context)
{
    const bool trial = IsTrialFire();
    firedThisStep = 1;
    firePending = 0;
    const bool isSpotter = IsArtillerySpotter();
    if (!isSpotter && !gSimulationOnly)
        fireFlash = 800;

    float px = 0.0f;
    float py = 0.0f;
    float height = 0.0f;
    GetTargetPosition(&px, &py, &height);
    int32_t weapon = kNoWeapon;
    int32_t shotKind = 0;
    const int32_t smallArmsClass = GetWeapon(&weapon, &shotKind, 0);

    if (!crewServing && !isSpotter && !gSimulationOnly)
        SetWeaponMode();

    int32_t extra = 0;
    float distance = 0.0f;
    const int32_t t0 = ShotFlightTime(weapon, shotKind, roundKindUsed, &extra, px, py, height, &distance);
    const int32_t t1 = t0 + extra;

    // A trial leaves nothing for the replay: no projectile, no record, no sound, no noise.
    BattleEvent* event = trial ? nullptr : CreateProjectileEvent(shotKind, weapon, t0, extra, distance);

    if (target && target->kind == kVehicle && roundKindUsed != 4 && IsFlatGunfire(shotKind)) {
        ResolveShotAtVehicle(event, shotKind, weapon, roundKindUsed, t0, t1);
    } else {
        if (IsFlatGunfire(shotKind))
            ClearArcOverCrest(t0, &px, &py, &height);
        ShotRecord* record = ResolveShotAtTarget(event, shotKind, weapon, smallArmsClass, roundKindUsed, t0,
                                                 t1, px, py, height);
        const bool secondProjectile =
            kind == kInfantry && (gInfantryTypeTable.Row(typeIndex).flags & 64) != 0 && !gSimulationOnly;
        if (secondProjectile) {
            if (event && gBattle) {
                BattleEvent* second = gBattle->AddEvent(0);
                second->kind = event->kind;
                second->dueStep = event->dueStep;
                second->x = event->x;
                second->y = event->y;
                second->height = event->height;
                second->shooter = event->shooter;
                second->targetUnit = event->targetUnit;
                second->arc = event->arc;
                second->flightSteps = event->flightSteps;
                second->alwaysVisible = event->alwaysVisible;
                second->visibleInFlight = event->visibleInFlight;
                second->modelCode = 0;
                second->shotClass = 3;
                second->flagB = 0;
                second->spread = 0.02f;
                second->endX = event->endX + (record ? record->offsetX : 0.0f);
                second->endY = event->endY + (record ? record->offsetY : 0.0f);
                second->endHeight = event->endHeight;
            }
        } else if (roundKindUsed == 4 && event) {
            event->shotClass = 0;
            event->modelCode = 3;
        }
    }

    if (!trial) {
        CallOutTarget();
        PostShotNoise(weapon, shotKind);
        // A gun fired from inside a building fills the room with its blast.
        if (shotKind == 1 && kind == kInfantry)
            if (auto* infantry = dynamic_cast<InfantryUnit*>(this))
                infantry->ApplyFiringBlast();
        PostBattleSoundEvent(shotKind, weapon, distance, context);
    }

    // A ranging round leaves the aim and the pause before the next round as they stand: the
    // spotter's call for fire goes on counting down to the barrage. A vehicle's crew fighting on
    // foot (crewServing) fires its own small arms and waits between rounds as any men do: spared
    // the pause and the fresh aim, it fired at every step its sights bore, hundreds of rounds a
    // minute from one or two men with none left to fire.
    if (!trial && !gSpottingRound) {
        if (!isSpotter) {
            if (aimCounter < 4 && AimCounterGrows(*this, shotKind, roundKindUsed, distance))
                ++aimCounter;
            aimCounter = static_cast<int16_t>(GetAimLevel(target, shotKind));
            secondCountdown = shotKind == 6 ? 4.5f : (shotKind == 7 ? 1.25f : 2.5f);
            ResetAim();
        }
        nextShotDelay = GetFireRange(true, 0);
        if (roundKindUsed == 3 && gRoundTable.Row(FindWeaponRound(0, weapon, 3, nullptr)).projectile == 14)
            nextShotDelay *= 5.0f;
    }

    if (kind == kInfantry && !gSimulationOnly && shotKind == 0 && smallArmsClass >= 2 && ammunition[0] > 1) {
        if (RandomInt(10000) < SmallArmJamChance(GetCloseRangeFactor())) {
            ClearTarget(false, true);
            nextShotDelay = 20.0f + RandomFloat(100.0f);
            aimTime = 99.0f;
            if (!gNoSideEffects)
                RollVoiceSound(31, 75, 0.0f, 1.0f);
            gUnitPanelRedraw = true;
        }
    }

    // A crew that fires high explosive close by with its hatches open closes them.
    if (kind == kVehicle && (shotKind == 2 || shotKind == 3) && !crewServing && !trial) {
        bool buttoned = false;
        if (CanUseTopWeapon(&buttoned) && !buttoned &&
            DistanceToGroundPoint(px, py) < (roundKindUsed == 0 ? kNearShotShell : kNearShotOther))
            if (auto* vehicle = dynamic_cast<VehicleUnit*>(this))
                vehicle->ToggleHatch(true, 0.0f);
    }

    if (shotKind == 6 && !trial) {
        if (!IsActive()) {
            spottedLevel = 3;
            UpdateSpottedLevel(true, false);
        } else if (spottedLevel == 2) {
            spottedLevel = 3;
        }
    }
    gUnitPanelRedraw = true;
}

int32_t Unit::ShotFlightTime(int32_t weapon, int32_t shotKind, int32_t roundKindUsed, int32_t* outExtra,
                             float px, float py, float height, float* outDistance)
{
    const float dx = px - x;
    const float dy = py - y;
    const float dz = height - GetElevation();
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (outDistance)
        *outDistance = distance;

    const WeaponRecord& record = gWeaponTable.Row(weapon);
    float seconds = 0.0f;
    float extra = 0.0f;
    switch (shotKind) {
    case 0:
    case 7:
        seconds = distance * 0.0027027f;
        extra = 1.0f;
        break;
    case 1:
    case 2:
    case 3:
    case 9:
        seconds = VelocityAtRange(weapon, roundKindUsed, distance, nullptr);
        if (shotKind == 1 || (record.flags & 1) != 0)
            extra = 0.2f;
        else
            extra = shotKind == 9 ? 0.75f : 0.55f;
        break;
    case 4:
        seconds = 8.0f;
        break;
    case 5: {
        float spreadSeconds = record.artilleryClass == 3 ? 10.0f : 12.0f;
        if (kind == kInfantry && (gInfantryTypeTable.Row(typeIndex).flags & 4) != 0)
            spreadSeconds = 20.0f;
        seconds = 2.0f;
        extra = RandomUnit() * spreadSeconds;
        break;
    }
    case 6:
        seconds = 0.0216f * distance + 0.25f;
        extra = 0.75f;
        break;
    default:
        break;
    }
    if (outExtra)
        *outExtra = static_cast<int32_t>(std::lround(extra * 40.0f));
    const int32_t steps = static_cast<int32_t>(std::lround(seconds * 40.0f));
    return steps < 3 ? 2 : steps;
}

void Unit::PostShotNoise(int32_t weapon, int32_t shotKind)
{
    const float calibre = gWeaponTable.Row(weapon).calibre;
    float strength = 0.0f;
    switch (shotKind) {
    case 0:
        strength = 15000.0f;
        break;
    case 1:
    case 9:
        strength = 3000.0f;
        break;
    case 2:
        strength = 100.0f * calibre;
        break;
    case 3:
        strength = 150.0f * calibre;
        break;
    case 4:
        strength = 40.0f * calibre;
        break;
    case 6:
        strength = 4000.0f;
        break;
    case 7:
        strength = 2000.0f;
        break;
    default:
        break;
    }
    const auto rounded = static_cast<int32_t>(std::lround(strength));
    if (rounded > 0 && gBattle && !IsTrialFire())
        gBattle->BroadcastNoise(rounded, x, y);
}

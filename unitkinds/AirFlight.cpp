// How an aircraft takes part in the action phase: arrival, the attack run and its target, the
// dive and the firing, the ground's reaction, damage, leaving, and its silhouette while it attacks.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/GameContext.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "unitkinds/AirUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

namespace {

constexpr float kRadians = 0.0174533f;
constexpr float kStartDistance = 1863.0f;
constexpr float kLeadSteps = 265.0f;
constexpr int32_t kSecondPassDelay = 105;
constexpr float kCruiseHeight = 270.0f;
constexpr float kDiveDepth = 210.0f;
constexpr float kSilhouetteLift = 0.75f;
constexpr uint16_t kAttackSoundVariant = 27;

// The target search: one aircraft searches at a time.
float gAirBestScore = 0.0f;
Unit* gAirBestUnit = nullptr;
AirUnit* gAirSearcher = nullptr;
bool gAirOwnSideAllowed = false;

ObjectList* BattleUnits()
{
    return gBattle ? &gBattle->UnitList() : nullptr;
}

bool IsOutsideMap(float px, float py)
{
    const Battlefield* map = gBattle ? gBattle->GetBattlefield() : nullptr;
    if (!map)
        return true;
    return px < 0.0f || py < 0.0f || px >= map->WidthMetres() || py >= map->HeightMetres();
}

// The weapon of a gun mount's rounds, and their shot kind.
int32_t GunWeapon(int32_t gunClass, int32_t* shotKind)
{
    *shotKind = 3;
    switch (gunClass) {
    case 12:
        return 211;
    case 13:
        return 212;
    case 14:
        return 213;
    case 15:
        return 214;
    case 16:
        return 215;
    case 17:
        *shotKind = 2;
        return 216;
    case 18:
        *shotKind = 2;
        return 69;
    default:
        return 210;
    }
}

int32_t OrdnanceWeapon(int32_t kind, int32_t* shotKind)
{
    *shotKind = kind == 8 ? 1 : 2;
    if (kind >= 2 && kind <= 7)
        return 201 + kind;
    if (kind == 8)
        return 209;
    if (kind == 20)
        return 219;
    return 202;
}

// A ground unit turns its anti-aircraft weapon to the sky. The clock is signed: a buttoned-up
// crew's starts below zero, and is raised like any other.
void RaiseOrderDelay(Unit* unit)
{
    const auto delay = static_cast<int16_t>((RandomFloat(2.0f) + 5.0f) * 40.0f);
    const auto clock = static_cast<int16_t>(unit->reactionCountdown);
    unit->reactionCountdown = static_cast<uint16_t>(std::max(clock, delay));
}

} // namespace

void AirUnit::UpdateBehaviour()
{
    const int32_t t = static_cast<int32_t>(lastStep);
    if (t == 0) {
        StartTurn();
        return;
    }
    if (t == 1) {
        attackStartStep = kNoAttackStep;
        if (flightState == kFlyover || flightState == kOnCall) {
            const int32_t slots = 43 - ApproachSteps() / 40;
            attackStartStep = 40 * (1 + RandomInt(slots));
        }
        return;
    }
    if ((flightState == kFlyover || flightState == kOnCall) && t == attackStartStep)
        BeginRun();
    else if (flightState == kAttacking || flightState == kBreakingOff)
        FlyRun(t);
}

void AirUnit::StartTurn()
{
    const AircraftTypeRecord& type = Type();
    damageAtTurnStart = damage;
    RefreshAttackRunFactor();
    if (gBattle && gBattle->currentTurn == 1 &&
        ((gBattle->lightCondition != 0 && gBattle->lightCondition != 1) || gBattle->weatherCode != 0))
        flightState = kGone;
    // A type the rules cannot fly (no speed or no durability) never comes.
    if (type.speed <= 0 || type.durability <= 0)
        flightState = kGone;
    x = kOffMapX;
    spottedLevel = 0;
    gUnitChanged = 1;
    switch (flightState) {
    case kWaiting: {
        const int32_t last = gBattle ? gBattle->lastTurn : 1;
        const int32_t current = gBattle ? gBattle->currentTurn : 1;
        const int32_t n = std::max(1, std::min(last, 40));
        const bool chance = RandomUnit() < 3.0f / static_cast<float>(n);
        if (chance || last - current <= 4)
            flightState = RandomInt(4) == 0 ? kOnCall : kFlyover;
        break;
    }
    case kFlyover:
        flightState = kOnCall;
        break;
    case kOnCall:
    case kAttacking:
    case kBreakingOff:
    case kDone:
        flightState = kOnCall;
        if (!(passesMade < passesAllowed &&
              static_cast<float>(damage) / static_cast<float>(type.durability) < 0.21f))
            flightState = kGone;
        break;
    default:
        break;
    }
}

void AirUnit::BeginRun()
{
    const int32_t approach = ApproachSteps();
    BattleEvent* sound = gBattle ? gBattle->AddEvent(approach) : nullptr;
    if (sound) {
        const Battlefield* map = gBattle->GetBattlefield();
        const float cx = map ? map->WidthMetres() * 0.5f : 0.0f;
        const float cy = map ? map->HeightMetres() * 0.5f : 0.0f;
        sound->kind = BattleEvent::EventSound;
        sound->soundNumber = 800;
        sound->soundCode = kAttackSoundVariant;
        sound->sourceUnit = nullptr;
        sound->x = cx;
        sound->y = cy;
        sound->sidePosition.Fill({cx, cy, 0.0f});
        sound->heard.Fill(1);
    }
    if (flightState == kOnCall) {
        if (PlanAttackRun()) {
            flightState = kAttacking;
            spottedLevel = 5;
            if (sound) {
                sound->sidePosition[kAxisSide][2] = sound->sidePosition[kAlliedSide][2] = -500.0f;
                sound->sourceUnit = this;
                sound->soundNumber = static_cast<uint32_t>(AttackSoundNumber());
            }
            gUnitChanged = 1;
            if (ObjectList* units = BattleUnits())
                for (int32_t i = 0; i < units->Count(); ++i)
                    AlertUnit(static_cast<Unit*>(units->GetAt(i)));
        } else {
            flightState = kDone;
            if (RandomInt(2) == 0)
                ++passesMade;
        }
    } else if (sound) {
        sound->sidePosition[kAxisSide][2] = sound->sidePosition[kAlliedSide][2] = -100.0f;
    }
}

int32_t AirUnit::AttackSoundNumber() const
{
    if ((attackKind >= 1 && attackKind <= 7) || attackKind == 20)
        return 803;
    if (attackKind == 8)
        return 804;
    if (attackKind == kGunAttack) {
        const int32_t gunClass = Type().GunClass(0);
        if (gunClass == 9 || gunClass == 10)
            return 801;
        if (gunClass >= 11 && gunClass <= 18)
            return 802;
    }
    return 800;
}

void AirUnit::FlyRun(int32_t t)
{
    ExecuteOrder();
    const int32_t firing = attackStartStep + ApproachSteps();
    if (t == firing) {
        if (flightState == kAttacking && attackKind == kGunAttack)
            Fire();
    } else if (t == firing + kSecondPassDelay) {
        ++passesMade;
        if (flightState == kAttacking)
            Fire();
    } else if (t >= firing + DepartureSteps() && IsOutsideMap(x, y)) {
        flightState = kDone;
        x = kOffMapX;
        speed = 0.0f;
        spottedLevel = 0;
        DetachFromAttackers(false, true);
        target = nullptr;
        gUnitChanged = 1;
    }
}

bool AirUnit::PlanAttackRun()
{
    if (!ChooseTarget())
        return false;
    if (!target->IsArmored(1, 0) || RandomInt(5) > GetQualityLevel()) {
        facing = RandomFloat(360.0f);
    } else {
        facing = target->facing;
        const int32_t turn = RandomInt(4);
        if (turn == 0)
            facing += 90.0f;
        else if (turn == 1)
            facing -= 90.0f;
        facing += RandomFloat(40.0f) - 20.0f;
    }
    speed = static_cast<float>(std::min<int32_t>(Type().speed, 15)) * 0.2795f;
    x = aimX + kStartDistance * std::cos((facing + 180.0f) * kRadians);
    y = aimY + kStartDistance * std::sin((facing + 180.0f) * kRadians);
    return true;
}

bool AirUnit::ChooseTarget()
{
    const AircraftTypeRecord& type = Type();
    attackKind = kGunAttack;
    if (loadIndex < 3) {
        const int32_t kind = type.OrdnanceKind(loadIndex);
        if (kind == 0)
            loadIndex = 3;
        else
            attackKind = kind;
    }
    gAirSearcher = this;
    gAirBestUnit = nullptr;
    gAirBestScore =
        RandomFloat(20.0f) + 0.1f +
        15.0f * static_cast<float>(damage) / static_cast<float>(std::max<int32_t>(type.durability, 1));
    gAirOwnSideAllowed = RandomUnit() < 0.15f;
    if (ObjectList* units = BattleUnits())
        for (int32_t i = 0; i < units->Count(); ++i)
            ScoreTarget(static_cast<Unit*>(units->GetAt(i)));
    gAirSearcher = nullptr;
    Unit* best = gAirBestUnit;
    gAirBestUnit = nullptr;
    if (!best)
        return false;
    target = best;
    aimX = best->x + best->speed * kLeadSteps * std::cos(best->facing * kRadians);
    aimY = best->y + best->speed * kLeadSteps * std::sin(best->facing * kRadians);
    if (loadIndex < 3)
        loadIndex = payloadChoice == 0 ? 3 : static_cast<int8_t>(loadIndex + 1);
    if (best->kind == kInfantry || (best->kind == kVehicle && !static_cast<VehicleUnit*>(best)->buttonedUp))
        best->RollVoiceSound(28, 75, 2.0f, 5.0f);
    if (ObjectList* units = BattleUnits())
        for (int32_t i = 0; i < units->Count(); ++i)
            static_cast<Unit*>(units->GetAt(i))->NoteAirTarget(best);
    return true;
}

void AirUnit::ScoreTarget(Unit* unit)
{
    const bool ownSide = unit->side == side;
    if (ownSide && !gAirOwnSideAllowed)
        return;
    const int32_t kind = attackKind == kGunAttack ? Type().GunClass(0) : attackKind;
    float score = std::trunc(unit->RollValueAtPosition(kind));
    if (ownSide && unit->kind == kVehicle)
        score *= 0.25f;
    if (target && target == unit && target->IsPresent())
        score *= 1.5f;
    if (score > gAirBestScore) {
        gAirBestScore = score;
        gAirBestUnit = unit;
    }
}

void AirUnit::AlertUnit(Unit* unit)
{
    const int32_t weapon = unit->GetWeaponIndex();
    if (weapon != kNoWeapon && gWeaponTable.Row(weapon).antiAircraft != 0) {
        RaiseOrderDelay(unit);
        return;
    }
    if (unit->kind != kVehicle)
        return;
    auto* vehicle = static_cast<VehicleUnit*>(unit);
    const VehicleTypeRecord& type = vehicle->Type();
    const bool coaxial =
        vehicle->UsableGunsMount1(true) > 0 && gSmallArmTable.Row(type.mg2SmallArm).antiAircraft != 0;
    const bool open =
        vehicle->UsableGunsMount2(true) > 0 && gSmallArmTable.Row(type.mg3SmallArm).antiAircraft != 0;
    if (coaxial || open) {
        RaiseOrderDelay(unit);
        for (int mount = 1; mount <= 2; ++mount)
            vehicle->dutyTimers[mount] = std::min(vehicle->dutyTimers[mount], RandomFloat(2.0f));
        return;
    }
    // Nothing to shoot back with: an open crew closes its hatches, the nearer the target the surer.
    if (!vehicle->buttonedUp && vehicle->CanUseTopWeapon(nullptr)) {
        float d = 0.0f;
        if (unit != target && target) {
            const float dx = unit->x - target->x, dy = unit->y - target->y;
            const float dz = unit->GetElevation() - target->GetElevation();
            d = std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        if (RandomUnit() < 1.0f - d * 0.006667f)
            vehicle->ToggleHatch(false, 0.0f);
    }
}

void AirUnit::Fire()
{
    if (!target)
        return;
    if (attackKind == kGunAttack)
        FireGuns();
    else
        DropOrdnance();
}

void AirUnit::FireRound(int32_t shotKind, int32_t weapon, bool direct, int32_t flightSteps, float distance)
{
    BattleEvent* event = CreateProjectileEvent(shotKind, weapon, flightSteps, 0, distance);
    if (direct) {
        firingShotKind = shotKind;
        firingWeapon = weapon;
        ResolveShotAtVehicle(event, shotKind, weapon, 1, flightSteps, flightSteps);
        firingShotKind = 0;
        firingWeapon = kNoWeapon;
    } else {
        ResolveShotAtTarget(event, shotKind, weapon, 3, 0, flightSteps, flightSteps, target->x, target->y,
                            target->GetElevation());
    }
    // Each round of a burst falls due one step after the one before.
    if (gBattle)
        ++gBattle->stepClock;
}

void AirUnit::FireGuns()
{
    const AircraftTypeRecord& type = Type();
    const int32_t clock = gBattle ? gBattle->stepClock : 0;
    for (int32_t mount = 2; mount >= 0 && target; --mount) {
        const int32_t gunClass = type.GunClass(mount);
        const int32_t guns = type.GunCount(mount);
        if (gunClass == 0 || guns <= 0)
            continue;
        firingMount = mount;
        if (gunClass == 9 || gunClass == 10) {
            FireRound(0, kNoWeapon, false, 18, 1980.0f);
            continue;
        }
        int32_t shotKind = 3;
        const int32_t weapon = GunWeapon(gunClass, &shotKind);
        // The two heavy cannon classes are heard firing before their rounds go.
        if (gunClass == 17)
            PostBattleSoundEvent(3, weapon, 0.0f, 0);
        else if (gunClass == 18)
            PostBattleSoundEvent(2, weapon, 0.0f, 0);
        const bool direct = target->kind == kVehicle;
        for (int32_t round = 0; round < guns && target; ++round)
            FireRound(shotKind, weapon, direct, 18, 1980.0f);
    }
    if (gBattle)
        gBattle->stepClock = clock;
}

void AirUnit::DropOrdnance()
{
    const AircraftTypeRecord& type = Type();
    const int32_t slot = payloadChoice == 0 ? 0 : std::clamp<int32_t>(loadIndex - 1, 0, 2);
    const int32_t rounds = type.OrdnanceCount(slot);
    int32_t shotKind = 2;
    const int32_t weapon = OrdnanceWeapon(attackKind, &shotKind);
    const int32_t clock = gBattle ? gBattle->stepClock : 0;
    for (int32_t round = 0; round < rounds && target; ++round)
        FireRound(shotKind, weapon, false, 160, 17600.0f);
    if (gBattle)
        gBattle->stepClock = clock;
}

float AirUnit::GetElevation()
{
    float h = kCruiseHeight;
    if (flightState == kAttacking) {
        const float k = 10.0f / static_cast<float>(std::max<int32_t>(Type().speed, 1));
        const int32_t t = static_cast<int32_t>(lastStep);
        float f = static_cast<float>(t - attackStartStep - ApproachSteps() + 160) /
                  (200.0f * k - 105.0f * (k - 1.0f) + 160.0f);
        if (f > 1.0f)
            f = 1.5f - 0.5f * f;
        if (f > 0.0f)
            h = kCruiseHeight - kDiveDepth * f;
    }
    return Unit::GetElevation() + h;
}

void AirUnit::TakeHit(float strength, int32_t, ShotRecord*)
{
    const AircraftTypeRecord& type = Type();
    const int32_t r = RandomInt(100);
    float s = strength;
    if (r == 0)
        s *= 300.0f;
    else if (r < 3)
        s *= 60.0f;
    else if (r < 7)
        s *= RandomFloat(15.0f) + 18.0f;
    else if (r < 15)
        s *= 10.0f;
    else if (r < 25)
        s *= 4.0f;
    damage = static_cast<int32_t>(static_cast<float>(damage) + s * 0.13f);
    RefreshAttackRunFactor();
    const int32_t durability = std::max<int32_t>(type.durability, 1);
    if (damage < durability) {
        if (static_cast<float>(damage) / static_cast<float>(durability) >= 0.31f &&
            flightState != kBreakingOff) {
            facing += RandomFloat(90.0f) - 45.0f;
            flightState = kBreakingOff;
            // Hit by a landing round, before the aircraft's own step: its next step records
            // the turn away for the replay.
            pendingChange = 1;
        }
        return;
    }
    if (BattleEvent* sound = PostFireSoundEvent(0, kNoWeapon, 11, x, y))
        sound->sidePosition[kAxisSide][2] = sound->sidePosition[kAlliedSide][2] = -200.0f;
    Deactivate();
    x = kOffMapX;
    flightState = kGone;
    if (Unit* shooter = gFiringUnit) {
        ++shooter->killTally.small[2];
        ++shooter->hitTally.small[2];
    }
}

void AirUnit::Draw(bool, float, float)
{
    if (!gRenderer || flightState != kAttacking || !IsPresent())
        return;
    if (!gGameContext || gGameContext->ScreenMode() != kScreenModeBattle || !gBattle || gBattle->inSetup)
        return;
    const Battlefield* map = Battlefield::Current();
    const float ground = map ? static_cast<float>(map->GroundHeight(x, y)) : 0.0f;
    gRenderer->SetTexture(nullptr);
    gRenderer->SetColor(0.15f, 0.2f, 0.15f);
    // The units pass has already placed the matrix at the aircraft and turned it to its heading:
    // only the height is left to set. The silhouette's nose points along +y of that frame.
    gRenderer->PushMatrix();
    gRenderer->TranslateZ(ground + kSilhouetteLift);
    gRenderer->DrawTriangle(-0.8f, 2.0f, 0.0f, 0.8f, 2.0f, 0.0f, 0.0f, -8.0f, 0.0f);
    gRenderer->DrawQuad(-6.3f, -0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -2.4f, 0.0f, -6.1f, -1.6f, 0.0f);
    gRenderer->DrawQuad(0.0f, 0.0f, 0.0f, 6.3f, -0.2f, 0.0f, 6.1f, -1.6f, 0.0f, 0.0f, -2.4f, 0.0f);
    gRenderer->DrawQuad(-2.2f, -6.8f, 0.0f, 0.0f, -6.5f, 0.0f, 0.0f, -7.5f, 0.0f, -2.2f, -7.5f, 0.0f);
    gRenderer->DrawQuad(0.0f, -6.5f, 0.0f, 2.2f, -6.8f, 0.0f, 2.2f, -7.5f, 0.0f, 0.0f, -7.5f, 0.0f);
    gRenderer->PopMatrix();
}

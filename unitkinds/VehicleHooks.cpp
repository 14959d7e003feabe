// The vehicle's answers to the battle's phase hooks (phase start, settle pass, per-battle reset,
// ammunition refill) and its small overrides: whether it may move, ammunition, the turret heading,
// engine sound, sight while moving, and what it passes on to its riders.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/BattleShell.h"
#include "battle/GameContext.h"
#include "battle/Operation.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/SideTypes.h"

namespace {

constexpr int32_t kReverseOrder = 10;
constexpr int32_t kStaticClass = 5;
constexpr uint32_t kNoSmallArmCode = 73;
// The engine idling, for a vehicle that stands.
constexpr int32_t kIdleEngineSound = 133;
constexpr uint16_t kEngineRunningCode = 3;
constexpr uint16_t kEngineMovingCode = 14;

int32_t SupplyLevelOf(const Unit& unit)
{
    if (!gOperation)
        return 0;
    const int32_t level = gOperation->supplyLevel[unit.side];
    return level >= 0 && level <= 5 ? level : 0;
}

// The type a side that knows the vehicle at the level takes it for: the true type only when fully
// identified, else the believed type of that level.
const VehicleTypeRecord& TypeBelievedAt(VehicleUnit& vehicle, int32_t level)
{
    if (level >= 5)
        return vehicle.Type();
    const uint32_t believed = vehicle.believedType[level == 4 ? 0 : level == 3 ? 1 : 2];
    const VehicleTypeRecord* record = gVehicleTypeTable.Find(static_cast<int32_t>(believed));
    return record ? *record : vehicle.Type();
}

int32_t Rounded(float value)
{
    return static_cast<int32_t>(std::lround(value));
}

} // namespace

float VehicleUnit::GetEyeHeightOffset()
{
    return 0.5f;
}

bool VehicleUnit::IsWaitingOffMap()
{
    return !active && !bailedOut;
}

void VehicleUnit::ReturnWounded(bool)
{
    if (active)
        casualties = 0;
    else
        inactiveMark = 1;
}

uint8_t VehicleUnit::RefilledRounds(uint8_t count, int32_t load, int32_t level)
{
    const int32_t n = load;
    int32_t add = n;
    int32_t cap = n;
    switch (level) {
    case 1:
        add = Rounded(0.75f * static_cast<float>(n));
        break;
    case 2:
        add = Rounded(0.6f * static_cast<float>(n));
        break;
    case 3:
        add = Rounded(0.5f * static_cast<float>(n));
        cap = Rounded(0.75f * static_cast<float>(n));
        break;
    case 4:
        add = Rounded(0.33f * static_cast<float>(n));
        cap = Rounded(0.5f * static_cast<float>(n));
        break;
    case 5:
        add = Rounded(0.25f * static_cast<float>(n));
        cap = Rounded(0.33f * static_cast<float>(n));
        break;
    default:
        break;
    }
    const int32_t refilled = std::max<int32_t>(count, std::min(count + add, cap));
    return static_cast<uint8_t>(std::clamp(refilled, 0, 255));
}

void VehicleUnit::RefillAmmunition()
{
    Unit::RefillAmmunition();
    const VehicleTypeRecord& type = Type();
    const int32_t loads[3] = {type.ordinaryRounds, type.mgRounds, type.flameRounds};
    const int32_t level = SupplyLevelOf(*this);
    for (int i = 0; i < 3; ++i)
        specialRounds[i] = RefilledRounds(specialRounds[i], loads[i], level);
}

void VehicleUnit::ResetState()
{
    Unit::ResetState();
    weaponsReady = movingAndTurning = 0;
    fireBlockTime = moveBlockTime = 0.0f;
    turretTurnRate = 0.0f;
    turretAngle = Type().leftTraverse < 0 ? 180.0f : 0.0f;
}

bool VehicleUnit::HasAmmunition()
{
    if (HasUsableSecondary(false))
        return true;
    if (gunDestroyed)
        return false;
    // A lone crewman cannot serve the gun while it is out of action.
    if (fireBlockTime > 0.0f && GetRemainingMen() <= 1)
        return false;
    return Unit::HasAmmunition();
}

bool VehicleUnit::CanMoveNow()
{
    return !immobilised && !bogged && !haltToggle;
}

bool VehicleUnit::CanMoveAtAll()
{
    const uint8_t wasBogged = bogged;
    bogged = 0;
    const bool can = CanMoveNow();
    bogged = wasBogged;
    return can;
}

void VehicleUnit::BeginActionPhase()
{
    Unit::BeginActionPhase();
    selectedSmallArm = kNoSmallArmCode;
    givenWayOnce = 0;
    crewExposureBlocked = 0;
    closeDefenceTimer = RandomInt(400);
    engineSoundTimer = RandomInt(40);
    if (!active && smoking)
        PostSoundEvent(5);
    // A crew with a whole gun has it ready when the minute starts.
    weaponsReady = !gunDestroyed && GetRemainingMen() > 0 ? 1 : 0;
    bool buttoned = false;
    if (target && target == turnStartTarget && CanUseTopWeapon(&buttoned) && !buttoned &&
        HasUsableWeaponForTarget(false) && !CanSeeUnit(target, nullptr))
        target = nullptr;
    if (speed != 0.0f && waypointCount > 0 && !movingAndTurning)
        InsertMomentumWaypoint();
}

void VehicleUnit::InsertMomentumWaypoint()
{
    constexpr float kRadians = 0.017453292519943295f;
    const Waypoint old = waypoints[0];
    const float ahead = std::fabs(speed) * (old.orderType == kReverseOrder ? -1.0f : 1.0f);
    const int32_t count = std::min(waypointCount + 1, WaypointLimit());
    for (int32_t i = count - 1; i > 0; --i)
        waypoints[i] = waypoints[i - 1];
    waypointCount = count;
    Waypoint& w = waypoints[0];
    w = old;
    w.x = x + ahead * std::cos(facing * kRadians);
    w.y = y + ahead * std::sin(facing * kRadians);
    w.plotState = 0;
    w.hide = 0;
}

float VehicleUnit::GetHeading()
{
    return ComputeHeading();
}

bool VehicleUnit::IsPointInFireRange(float px, float py, int32_t flags)
{
    if (!CanSeePoint(px, py))
        return false;
    if (const Battlefield* map = Battlefield::Current()) {
        if (px < 0.0f || py < 0.0f || px >= map->WidthMetres() || py >= map->HeightMetres())
            return false;
    }
    const float distance = DistanceToGroundPoint(px, py);
    if (distance <= 50.0f)
        return true;
    if (!HasWeapon(flags))
        return false;
    const WeaponRecord* weapon = gWeaponTable.Find(static_cast<int32_t>(GetTypeRecord(flags).mainWeapon));
    return weapon && distance <= weapon->maxRange;
}

void VehicleUnit::ClearWaypoints()
{
    Unit::ClearWaypoints();
    movingAndTurning = 0;
}

void VehicleUnit::DetachFromAttackers(bool flagA, bool flagB)
{
    Unit::DetachFromAttackers(flagA, flagB);
    for (Unit* rider : passengers)
        if (rider)
            rider->DetachFromAttackers(flagA, flagB);
}

void VehicleUnit::UpdateWhileAbsent()
{
    if (speed != 0.0f || turnSpeed != 0.0f) {
        CoastStep(true);
        if (smoking)
            if (Battlefield* map = Battlefield::Current())
                map->InvalidateSightCacheNear(x, y, smokeHeight);
    }
    if (smoking)
        if (Battlefield* map = Battlefield::Current())
            map->RollImpactAt(x, y, 0.00001f, false);
}

void VehicleUnit::SettleTick(uint32_t finalPass)
{
    Unit::SettleTick(finalPass);
    movingAndTurning = speed != 0.0f && turnSpeed != 0.0f ? 1 : 0;
}

bool VehicleUnit::EngineSounds()
{
    return active && !immobilised && Type().vehicleClass != static_cast<uint32_t>(kStaticClass);
}

int32_t VehicleUnit::EngineSoundNumber(SideNumber listening, int32_t level, bool moving)
{
    const bool own = listening == SideNumberOf(side);
    // A side that does not make out the vehicle at all hears no engine of a kind.
    if (!own && level < 1)
        return 0;
    if (!moving)
        return kIdleEngineSound;
    const VehicleTypeRecord& believed = own ? Type() : TypeBelievedAt(*this, level);
    const VehiclePartRecord* part = gVehiclePartTable.Find(static_cast<int32_t>(believed.modelCode));
    return part ? part->engineSound : 0;
}

int32_t VehicleUnit::ListeningLevel(SideNumber listening)
{
    if (listening == SideNumberOf(side))
        return 5;
    return GetVisibleStatusFor(SideByteOf(listening), false);
}

void VehicleUnit::PostEngineSound(int32_t moving)
{
    if (!EngineSounds() || !gBattle)
        return;
    // The heard flags are kept by side number.
    for (const SideNumber s : {kAxisSide, kAlliedSide}) {
        const int32_t level = ListeningLevel(s);
        if (lastStep == 0 && level < 1)
            continue;
        BattleEvent* event = gBattle->AddEvent(0);
        event->kind = BattleEvent::EventSound;
        event->x = x;
        event->y = y;
        event->height = GetElevation();
        event->soundNumber = static_cast<uint32_t>(EngineSoundNumber(s, level, moving != 0));
        event->soundCode = moving ? kEngineMovingCode : kEngineRunningCode;
        // The engine sound is posted only when the vehicle starts or stops: it loops, following
        // the vehicle, until the next one takes its place or the vehicle falls silent.
        event->playAlways = 1;
        event->sourceUnit = this;
        event->heard[s] = 1;
        event->heard[s.Other()] = 0;
        event->sidePosition.Fill({x, y, event->height});
    }
}

void VehicleUnit::PlayEngineSound()
{
    if (!EngineSounds() || !gBattleShell)
        return;
    const SideNumber viewing(gGameContext ? gGameContext->ViewingSide() : 0);
    const bool running = QueryEngineSoundKind();
    PlaySoundNow(static_cast<uint32_t>(EngineSoundNumber(viewing, ListeningLevel(viewing), !running)),
                 running ? kEngineRunningCode : kEngineMovingCode, true);
}

void VehicleUnit::PlaySoundNow(uint32_t number, uint16_t code, bool looping)
{
    if (!gBattleShell)
        return;
    BattleEvent event;
    event.kind = BattleEvent::EventSound;
    event.x = x;
    event.y = y;
    event.height = GetElevation();
    event.soundNumber = number;
    event.soundCode = code;
    if (looping) {
        // Follows the vehicle; a loop of it that is already running gives way to this one.
        event.playAlways = 1;
        event.sourceUnit = this;
    }
    // Heard from where the viewing side believes the vehicle to be (a sound without a unit plays
    // at its side's position).
    float px = x, py = y, pz = event.height;
    GetApparentPosition(&px, &py, &pz);
    event.heard.Fill(1);
    event.sidePosition.Fill({px, py, pz});
    gBattleShell->PlayBattleSound(event, gBattle ? gBattle->GetBattlefield() : nullptr);
}

bool VehicleUnit::QueryEngineSoundKind()
{
    // The engine only runs: the vehicle stands and is not turning.
    return speed == 0.0f && turnSpeed == 0.0f;
}

void VehicleUnit::PostSmokeDeviceSound()
{
    PostBattleSoundEvent(4, 91, 0.0f, 0);
}

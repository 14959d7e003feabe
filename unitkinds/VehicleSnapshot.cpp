// What a vehicle adds to the replay's snapshots and takes back from them, its turn-start state,
// the waypoints it drops when it cannot move, and its three animation phases.
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/GameContext.h"
#include "framework/Application.h"
#include "map/Battlefield.h"
#include "unitkinds/VehicleUnit.h"

namespace {
constexpr int32_t kPhaseWrap = 10000;
constexpr uint32_t kAbsent = 2;

SideNumber ViewingSide()
{
    const int32_t side = gGameContext ? gGameContext->ViewingSide() : 0;
    return SideNumber(side == 2 ? 0 : side & 1);
}
} // namespace

bool VehicleUnit::SilencedByRestoring(const BattleEvent& record)
{
    const UnitSnapshotData& s = record.snapshot;
    if (s.presence == kAbsent)
        return true;
    if (s.Flag(UnitSnapshotData::kHiddenFlag) && !emplaced)
        return true;
    // The viewer loses sight of an enemy vehicle: its running sounds would give it away.
    if (IsOwnedByLocalSide(ViewingSide()))
        return false;
    return (s.Status() == 0 && spottedLevel == 1) ||
           (s.Flag(UnitSnapshotData::kAreaTargetFlag) && spottedLevel == 0);
}

BattleEvent* VehicleUnit::SaveSnapshot()
{
    BattleEvent* event = Unit::SaveSnapshot();
    if (!event)
        return nullptr;
    VehicleSnapshotPart& part = event->snapshot.vehicle;
    part.carriedFlag1 = carriedFlag1;
    part.mainWeaponOut = mainWeaponOut;
    part.turretAngle = turretAngle;
    part.turretTurnRate = turretTurnRate;
    part.disabledMarker = static_cast<int16_t>(disabledMarker);
    part.carriedFlag2 = carriedFlag2;
    part.buttonedUp = buttonedUp;
    part.floatPairSet = floatPair[0] != 0.0f || floatPair[1] != 0.0f ? 1 : 0;
    // The record's three damage bytes: the lasting hit flags packed into the first, then the
    // fire and the gun.
    part.damageBytes[0] = static_cast<uint8_t>((knockedOut ? 1 : 0) | (abandoned ? 2 : 0) |
                                               (alerted ? 4 : 0) | (forceThreatReaction ? 8 : 0));
    part.damageBytes[1] = smoking;
    part.damageBytes[2] = gunDestroyed;
    return event;
}

void VehicleUnit::RestoreSnapshot(BattleEvent* record)
{
    if (!record)
        return;
    if (SilencedByRestoring(*record)) {
        // A vehicle leaving the battle also loses the loops still queued for it.
        if (record->snapshot.presence == kAbsent && gBattle)
            gBattle->DropQueuedSounds(this);
        if (Battlefield* map = Battlefield::Current())
            map->StopUnitSounds(this);
    }
    const VehicleSnapshotPart& part = record->snapshot.vehicle;
    carriedFlag1 = part.carriedFlag1;
    mainWeaponOut = part.mainWeaponOut;
    turretAngle = part.turretAngle;
    turretTurnRate = part.turretTurnRate;
    // Sign-extended from the 16 bits the record keeps: -1 stays intact.
    disabledMarker = part.disabledMarker;
    carriedFlag2 = part.carriedFlag2;
    buttonedUp = part.buttonedUp;
    floatPairFlag = part.floatPairSet;
    knockedOut = part.damageBytes[0] & 1;
    abandoned = (part.damageBytes[0] >> 1) & 1;
    alerted = (part.damageBytes[0] >> 2) & 1;
    forceThreatReaction = (part.damageBytes[0] >> 3) & 1;
    smoking = part.damageBytes[1];
    gunDestroyed = part.damageBytes[2];
    Unit::RestoreSnapshot(record);
}

void VehicleUnit::SaveTurnStartState()
{
    Unit::SaveTurnStartState();
    turnStartMarker = -1;
}

void VehicleUnit::DropBlockedWaypoints()
{
    if (waypointCount > 0 && !CanMoveAtAll())
        waypointCount = 0;
}

void VehicleUnit::PrepareTurn()
{
    AdvancePhases();
}

void VehicleUnit::AdvancePhases()
{
    const float frameMilliseconds = gApplication ? static_cast<float>(gApplication->FrameDelta()) : 0.0f;
    for (int i = 2; i >= 0; --i) {
        int32_t phase =
            static_cast<int32_t>(static_cast<float>(animationPhases[i]) + frameMilliseconds * phaseRates[i]);
        if (phase >= kPhaseWrap)
            phase %= kPhaseWrap;
        animationPhases[i] = phase;
    }
}

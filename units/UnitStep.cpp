#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/GameContext.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "units/Unit.h"

namespace {

constexpr float kStepSeconds = 0.025f;
// Degrees of gun elevation a step brings the aim towards the wanted value.
constexpr float kAimRate = 0.15f;
constexpr float kAimRateAgainstAircraft = 0.45f;
constexpr int32_t kStopOnContactOrder = 3;

float CountDown(float seconds)
{
    return seconds <= kStepSeconds ? 0.0f : seconds - kStepSeconds;
}

float WrapFacing(float f)
{
    if (f < 0.0f)
        f += static_cast<float>(static_cast<int32_t>(f * (-1.0f / 360.0f)) + 1) * 360.0f;
    else if (f >= 360.0f)
        f -= static_cast<float>(static_cast<int32_t>(f * (1.0f / 360.0f))) * 360.0f;
    // A hair below 0 rounds up to a whole turn, which is the facing 0.
    return f >= 360.0f ? 0.0f : f;
}

// Moves value towards wanted by at most rate; true when it arrives this time.
bool Approach(float& value, float wanted, float rate)
{
    if (value == wanted)
        return false;
    if (std::fabs(wanted - value) <= rate) {
        value = wanted;
        return true;
    }
    value += wanted > value ? rate : -rate;
    return false;
}

} // namespace

void Unit::BeginActionPhase()
{
    pendingChange = 0;
    shotThisPhase = 0;
    lastStep = 0;
    secondCountdown = 0.0f;
    firePressure = 0;
    lastMovedStep = static_cast<uint32_t>(-1);
    retryCounter = 5;
    routeFailureMark = -9999;
    timeStamp = kNoTimeStamp;
    randomSeedWord = RandomInt(100000000);
    turnStartHide = hide;
    commandDelay += static_cast<float>(pauseCount) * 10.0f;
    pauseCount = 0;
    if (commandDelay > 0.0f)
        commandDelay = std::max(0.0f, commandDelay + RandomFloat(4.0f) - 2.0f);
    if (waypointCount > 0 && (waypoints[0].plotState == 2 || waypoints[0].plotState == 3))
        ClearNewOrderMarks();
    UpdateGroundTilt(false);
    if (gBattle && gBattle->currentTurn == 1)
        soundTimer = static_cast<int32_t>((RandomFloat(4.0f) + 3.0f) * 40.0f);
    // The first record stands before step 0, so a rewind finds every unit as the phase began.
    if (BattleEvent* record = SaveSnapshot()) {
        record->snapshot.presence = active ? 0 : 2;
        record->dueStep = -1;
    }
    // Over the network both machines start the figures from the same pose.
    if (gGameContext && gGameContext->PlayKind() == kPlayNetwork) {
        for (MemberRecord& member : members)
            member = MemberRecord{};
        DropBlockedWaypoints();
    }
    if (target)
        areaTarget = 0;
}

bool Unit::FireMissionOutlivesSpotter()
{
    return kind == kInfantry && IsArtillerySpotter() && areaTarget &&
           (!spotterCallIdle || spotterCallActive) && ammunition[0] != 0 && (!IsEffective() || removed);
}

void Unit::UpdateTick()
{
    gUnitChanged = pendingChange;
    pendingChange = 0;
    if (FireMissionOutlivesSpotter())
        if (auto* spotter = dynamic_cast<InfantryUnit*>(this))
            spotter->SpotForArtillery();
    if (!active || removed) {
        if (!(active && removed == 3)) {
            if (spottedLevel < 5 || contactLost)
                UpdateSpottedLevel(false, false);
            if (lastStep + 1 < timeStamp)
                UpdateWhileAbsent();
            else
                EnterBattle();
        } else if (kind == kInfantry && arrivalCountdown < 1) {
            if (arrivalCountdown < -1) {
                removed = 1;
                Deactivate();
            } else if (arrivalCountdown == 0) {
                commandDelay = CountDown(commandDelay);
                if (commandDelay == 0.0f) {
                    // Its time has come: it walks on at the second waypoint.
                    aimTime = 15.0f;
                    removed = 0;
                    if (waypointCount > 1) {
                        x = waypoints[1].x;
                        y = waypoints[1].y;
                    }
                    waypointCount = 0;
                    arrivalCountdown = 0;
                    gUnitChanged = 1;
                }
            }
        }
    } else {
        commandDelay = CountDown(commandDelay);
        secondCountdown = CountDown(secondCountdown);
        if (static_cast<int16_t>(reactionCountdown) < kReactionClockTop)
            ++reactionCountdown;
        if (fireFlash > 0)
            --fireFlash;
        if (coverArcSet && IsIdleOrder(1) && (formationWord * 13 + lastStep) % 80 == 0 && gBattle) {
            ObjectList& units = gBattle->UnitList();
            for (int i = 0; i < units.Count(); ++i)
                if (SeesEnemyInArc(static_cast<Unit*>(units.GetAt(i)))) {
                    hide = 0;
                    break;
                }
        }
        UpdateBehaviour();
        facing = WrapFacing(facing + turnSpeed);
        if (coverArcSet && coverArcToEdge &&
            (speed != 0.0f || (heightAboveGround > 0.0f && heightAboveGround < 1.0f)) && lastStep % 80 == 0) {
            float cx = 0.0f, cy = 0.0f;
            GetCoverArcCentrePoint(&cx, &cy);
            SetCoverArcToMapEdge(cx, cy);
        }
        if (lastStep % 160 == 0)
            RecoverStress();
        if (--soundTimer < 1) {
            CheckThreats();
            soundTimer = std::max(soundTimer, 0);
            soundTimer += static_cast<int32_t>((RandomFloat(4.0f) + 2.0f) * 40.0f);
        }
        UpdateSpottedLevel(false, false);
        UpdateFatigue();
        firePressure = static_cast<int16_t>(std::max(0, firePressure - 15));
        const Battlefield* map = Battlefield::Current();
        if (map && kind != kAircraft && removed != 3 &&
            (x < 0.0f || y < 0.0f || x >= map->WidthMetres() || y >= map->HeightMetres()))
            RemoveFromBattle();
        if (!target && !areaTarget && wantedBarrelElevation != 0.0f) {
            wantedBarrelElevation = 0.0f;
            gUnitChanged = 1;
        }
        const float rate = target && target->kind == kAircraft ? kAimRateAgainstAircraft : kAimRate;
        if (Approach(barrelElevation, wantedBarrelElevation, rate))
            gUnitChanged = 1;
        if (waypointCount > 0 && waypoints[0].orderType == kStopOnContactOrder &&
            (stress != 0.0f || secondCountdown != 0.0f ||
             (target && lastStep % 40 == 0 && CanSeeUnit(target, nullptr)) ||
             (lastStep % 120 == 0 && SeesEnemyInCoverArc(true)))) {
            const uint8_t lastHide = waypoints[waypointCount - 1].hide;
            ClearWaypoints();
            if (lastHide)
                hide = 1;
            gUnitChanged = 1;
        }
    }
    if (gUnitChanged)
        SaveSnapshot();
    ++lastStep;
    if (speed != 0.0f)
        lastMovedStep = lastStep;
}

void Unit::SettleTick(uint32_t finalPass)
{
    // A target that was already absent when chosen is asked through its kind instead.
    if (active && target && !(keepTarget ? target->IsPresent() : target->active != 0))
        target = nullptr;
    // A crew comes into the fight at the step before its time stamp, as in the minute's own
    // steps: the replay shows it appearing at that step, and a snapshot it took there while still
    // absent would come after its appearance and hide it for good.
    if (gBattle && static_cast<int64_t>(timeStamp) <= gBattle->stepClock + 1)
        EnterBattle();
    if (finalPass == 0 || pendingChange) {
        SaveSnapshot();
        pendingChange = 0;
    }
}

void Unit::AdvanceMotion(int32_t step, int32_t now, int32_t)
{
    constexpr float kDegrees = 0.017453292519943295f;
    // Step by step up to the given step, also when the replay has run past the minute's end and
    // passes the minute's last step instead of its own: the frame that crosses the end still
    // brings the unit to where the minute left it, however the frames fell.
    for (int32_t n = MotionStepsTo(step); n > 0; --n) {
        x += std::cos(facing * kDegrees) * speed;
        y += std::sin(facing * kDegrees) * speed;
        facing = WrapFacing(facing + turnSpeed);
        Approach(barrelElevation, wantedBarrelElevation, kAimRate);
    }
    if (secondCountdown != 0.0f)
        RunDownSecondCountdown(now);
    lastStep = static_cast<uint32_t>(now);
}

void Unit::RunDownSecondCountdown(int32_t now)
{
    // Step by step, so the countdown reads the same whatever steps the frames covered.
    for (int32_t s = static_cast<int32_t>(lastStep); s < now && secondCountdown > 0.0f; ++s)
        secondCountdown = CountDown(secondCountdown);
}

void Unit::RecordFireStep(int32_t code)
{
    firedThisStep = code == 1 ? 1 : 0;
}

void Unit::StopMotion(bool alsoTurning)
{
    if (speed != 0.0f) {
        speed = 0.0f;
        gUnitChanged = 1;
    }
    if (alsoTurning && turnSpeed != 0.0f) {
        turnSpeed = 0.0f;
        gUnitChanged = 1;
    }
}

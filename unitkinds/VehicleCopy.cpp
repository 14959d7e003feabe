// The vehicle's own state copied from one vehicle to another: the computer's trial copy of a
// unit.
#include <algorithm>
#include <iterator>

#include "unitkinds/VehicleUnit.h"

namespace {

// Taking both arrays by reference lets the compiler deduce N, so two arrays of different lengths
// fail to compile instead of being copied short or past the end.
template <typename T, size_t N> void CopyArray(T (&to)[N], const T (&from)[N])
{
    std::copy(std::begin(from), std::end(from), std::begin(to));
}

} // namespace

// Fields are carried over one by one, so a field added to the class is copied only once it has a
// line here. Nothing is recomputed or announced on the way: counters, timers and flags arrive
// exactly as the source held them.
void VehicleUnit::CopyOwnFields(const VehicleUnit& from)
{
    // Copying onto itself must stop here, because std::copy does not allow its destination to
    // begin inside the range it reads.
    if (&from == this)
        return;
    threatScan = from.threatScan;

    selectedSmallArm = from.selectedSmallArm;
    engage = from.engage;
    mainWeaponOut = from.mainWeaponOut;
    carriedFlag1 = from.carriedFlag1;
    haltToggle = from.haltToggle;
    carriedFlag2 = from.carriedFlag2;
    CopyArray(stateFlags, from.stateFlags);
    disabledMarker = from.disabledMarker;
    hatchTime = from.hatchTime;
    CopyArray(floatPair, from.floatPair);
    CopyArray(trackPhases, from.trackPhases);
    smokeHeight = from.smokeHeight;
    CopyArray(conditionFactors, from.conditionFactors);
    CopyArray(randomOffsets, from.randomOffsets);
    CopyArray(dutyTimers, from.dutyTimers);
    fireRate = from.fireRate;
    turretAngle = from.turretAngle;
    turretTurnRate = from.turretTurnRate;
    pitch = from.pitch;
    roll = from.roll;
    moveOrderWord = from.moveOrderWord;
    identityCode = from.identityCode;
    believedType[0] = from.believedType[0];
    believedType[1] = from.believedType[1];
    believedType[2] = from.believedType[2];
    placedByDrag = from.placedByDrag;
    buttonedUp = from.buttonedUp;
    floatPairFlag = from.floatPairFlag;
    emplaced = from.emplaced;
    turnStartMarker = from.turnStartMarker;
    CopyArray(animationPhases, from.animationPhases);
    CopyArray(phaseRates, from.phaseRates);
    // The loadout's byte list: the base's extra-ammunition pointer stays on this vehicle's own.
    CopyArray(specialRounds, from.specialRounds);
    alternateWeapon = from.alternateWeapon;
    noSecondary = from.noSecondary;

    knockedOut = from.knockedOut;
    smoking = from.smoking;
    abandoned = from.abandoned;
    gunDestroyed = from.gunDestroyed;
    alerted = from.alerted;
    forceThreatReaction = from.forceThreatReaction;
    commandVehicle = from.commandVehicle;
    cannotCommand = from.cannotCommand;
    // A negative delay means no countdown is running; a copy taken halfway through one goes on
    // from the same step.
    bailOutDelay = from.bailOutDelay;
    bailOutFlag = from.bailOutFlag;
    // Both vehicles then refer to the same unit; the unit itself is not duplicated.
    crewUnit = from.crewUnit;
    fireBlockTime = from.fireBlockTime;
    moveBlockTime = from.moveBlockTime;
    CopyArray(hitReportValues, from.hitReportValues);
    CopyArray(hitReportFlags, from.hitReportFlags);
    // Copied together with the report values and flags above, so that the step still belongs to
    // the reports it goes with.
    lastHitReportStep = from.lastHitReportStep;

    faceCooldown = from.faceCooldown;
    waitSteps = from.waitSteps;
    inactiveMark = from.inactiveMark;
    mayReposition = from.mayReposition;
    bogged = from.bogged;
    movingAndTurning = from.movingAndTurning;
    weaponsReady = from.weaponsReady;
    rangeQuietTimer = from.rangeQuietTimer;
    extraFloat = from.extraFloat;
    CopyArray(storedVehicleLinks, from.storedVehicleLinks);
    givenWayOnce = from.givenWayOnce;
    firedOnMove = from.firedOnMove;
    displaced = from.displaced;
    crewExposureBlocked = from.crewExposureBlocked;
    engineSoundTimer = from.engineSoundTimer;
    closeDefenceTimer = from.closeDefenceTimer;
}

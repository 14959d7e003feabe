// A vehicle's whole behaviour in one step of the action phase: weapon timers, the crew's
// posture, the move and fire intents and how they combine, moving or coasting, laying hull and
// turret, firing when laid, and the slow duties (bail-out, engine sound, bogging, close defence).
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/FireOptionScoring.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/UnitDistance.h"
#include "units/fire/RoundBlast.h"

namespace {

// Timers held in seconds lose this much a step, so 40 steps make one second; counters held in
// steps, such as faceCooldown, drop by one instead.
constexpr float kStepSeconds = 0.025f;
constexpr int32_t kPlainMoveOrder = 4;
constexpr int32_t kReverseOrder = 10;
constexpr int32_t kSecondaryFireOrder = 11;
constexpr int32_t kHuntOrder = 12;
constexpr int32_t kEngageFromHaltOrder = 13;
constexpr int32_t kDelayedMoveOrder = 14;
constexpr int32_t kRotateOnlyOrder = 17;
constexpr int32_t kNoRoundKind = 11;
constexpr int32_t kCoverArcCommand = 45;
constexpr int32_t kArmourArcCommand = 46;
constexpr uint32_t kNoSmallArmCode = 73;
constexpr uint32_t kEarlyLayingFlag = 0x40000;
// Steps the weapon-range timer holds a vehicle in place once an armed enemy is within reach.
constexpr uint16_t kRangeQuietSteps = 6800;
constexpr uint16_t kDelayWhileMoving = 1200;
// The close-defence weapon's bomb, fired as a kind-4 (lobbed) shot.
constexpr int32_t kCloseDefenceWeapon = 189;
constexpr int32_t kGrenadeShot = 4;

// Ends on exactly 0, because other code tests these timers with == 0.0f: 0.03 becomes 0.005 and
// then 0, not a small negative remainder.
float CountDown(float seconds)
{
    return seconds <= kStepSeconds ? 0.0f : seconds - kStepSeconds;
}

// Both ends are excluded, so a height of exactly 0 or exactly 1 does not count as being in the
// air.
bool InMidAir(const Unit& unit)
{
    return unit.heightAboveGround > 0.0f && unit.heightAboveGround < 1.0f;
}

bool IsMoving(const Unit& unit)
{
    return unit.speed != 0.0f || InMidAir(unit);
}

} // namespace

// The action modes by fire intent (rows) and move intent (columns).
int32_t VehicleUnit::CombineIntents(int32_t fire, int32_t move)
{
    // StepUpdate reads the result this way: modes 1 and 4 carry out the order, the others bring
    // the vehicle to a stop; modes 2 and up lay the turret on the target; only 3 and 5 let a
    // turretless hull turn to it. Fire intent 1 with move intent 3 gives 4, firing on the move,
    // while fire intent 2 with move intent 2 gives 5, halting to fire.
    static constexpr int32_t kModes[3][4] = {{0, 0, 1, 1}, {2, 3, 4, 4}, {2, 5, 5, 4}};
    fire = std::clamp(fire, 0, 2);
    move = std::clamp(move, 0, 3);
    // Without this the table would give mode 4 and the vehicle would drive on while its secondary
    // weapon fires.
    if (fire == 1 && move >= 2 && SecondaryHaltsToFire())
        return 2;
    return kModes[fire][move];
}

// Applies only under a secondary-fire order, to a vehicle without a main weapon but with a usable
// secondary one, against effective infantry.
bool VehicleUnit::SecondaryHaltsToFire()
{
    if (waypointCount <= 0 || waypoints[0].orderType != kSecondaryFireOrder || HasWeapon(0) ||
        !HasUsableSecondary(true) || !target || target->kind != kInfantry)
        return false;
    const InfantryTypeRecord* type = gInfantryTypeTable.Find(target->typeIndex);
    if (!type || type->category == 0 || !target->IsEffective())
        return false;
    const float d = UnitEyeDistance(*this, *target);
    // The near limit is open and the far one closed: at exactly 40 m the vehicle keeps moving, at
    // exactly 125 m it halts.
    return d > 40.0f && d <= 125.0f && RelativeBearingTo(target->x, target->y, false, true) <= 30.0f;
}

// Answers 0 when the vehicle cannot move, 1 when it has no reason to move now, 2 when it is to
// engage from the halt and 3 when it is to carry out its order. It may clear the waypoints on the
// way, so it is more than a query; StepUpdate calls it once and hands the result to GetFireIntent
// and CombineIntents.
int32_t VehicleUnit::GetMoveIntent()
{
    if (!CanMoveNow() || moveBlockTime > 0.0f)
        return 0;
    if (waypointCount <= 0 || commandDelay > 0.0f || waypoints[0].orderType == kDelayedMoveOrder)
        return 1;
    const int32_t order = waypoints[0].orderType;
    // A last order that only rotates the vehicle has served its purpose once the gun bears on the
    // target. The order stays in the list, so the rotation resumes if the gun stops bearing.
    if (waypointCount == 1 && order == kRotateOnlyOrder && target && TurretCanBear(target->x, target->y))
        return 1;
    if (order == kEngageFromHaltOrder) {
        if (gunDestroyed) {
            ClearWaypoints();
            return 1;
        }
        // While fireBlockTime runs the crew cannot shoot, so the engagement waits as if there were
        // no order.
        return fireBlockTime > 0.0f ? 1 : 2;
    }
    // The sight test is made on one step in 13, about three times a second, and the distance is
    // checked only if the point is seen.
    if (order == kHuntOrder && lastStep % 13 == 0 && CanSeePoint(waypoints[0].x, waypoints[0].y) &&
        HuntPointReached(waypoints[0].x, waypoints[0].y)) {
        ClearWaypoints();
        return 1;
    }
    return 3;
}

bool VehicleUnit::HuntPointReached(float px, float py)
{
    // The hunt ends where the crew can take in the ground it was sent to look over.
    return DistanceToGroundPoint(px, py) <= 50.0f;
}

// Answers 0 for no fire, 1 for firing without asking for a halt and 2 for a shot worth halting
// for. It depends on the move intent of the same step, so GetMoveIntent has to run first.
int32_t VehicleUnit::GetFireIntent(int32_t move)
{
    if (gunDestroyed && !HasUsableSecondary(true))
        return 0;
    // An area target is settled before any unit target is looked at, so it never asks for a halt.
    if (areaTarget)
        return 1;
    if (!target)
        return 0;
    const bool mounted = target->HasAnyWeaponMount(0) != 0;
    // Two cases can ask for a halt: a vehicle with no move to make facing a target with a weapon
    // mount, or one engaging from the halt against a target that has a mount or is armoured. Even
    // then a suitable round must be found.
    const bool halting = (fireBlockTime == 0.0f && HasFiringWeapon(false, true) && move == 1 && mounted) ||
                         (move == 2 && (mounted || target->IsArmored(1, 0)));
    if (!halting || ChooseAmmunition(target, 0) == kNoRoundKind)
        return 1;
    // Here a turretless vehicle asks for the halt without scoring the shot first.
    if (!HasTurret() && target->IsArmored(1, 0) && target->GetValue(0, 1) > 50.0f)
        return 2;
    // Intent 2 means stopping, so the shot is scored as if the vehicle already stood still. The
    // real speed must go back at once, since the rest of the step moves the vehicle by it. A score
    // of 0.15 is enough to halt, 0.14 is not.
    const float saved = speed;
    speed = 0.0f;
    const float chance = ScoreFireOption(target);
    speed = saved;
    return chance >= 0.15f ? 2 : 1;
}

// The flag stands in for having something to shoot at: with true the question is only whether the
// vehicle has arms to use. UpdateCrewPosture asks it both ways.
bool VehicleUnit::HasUsableWeaponForTarget(bool flag)
{
    const VehicleTypeRecord& type = Type();
    if (!(flag || target || areaTarget) || ExposableCrewHeads() >= 3)
        return false;
    return HasWeapon(0) || type.mg1SmallArm != kNoSmallArmCode ||
           (type.mg2SmallArm != kNoSmallArmCode && GetArmorCoverage(0) != 2);
}

int32_t VehicleUnit::ExposableCrewHeads() const
{
    // The third mount's gun count stands for the heads the crew can show at the hatches.
    return Type().mg3Count;
}

// Whether the gun can be brought to bear now: the reload after the last shot (nextShotDelay, the
// timer the gun fires only at 0) under half a second, not the aim value a new target sets.
bool VehicleUnit::TurretCanBear(float px, float py)
{
    if (!(nextShotDelay >= 0.0f && nextShotDelay < 0.5f) || !weaponsReady || faceCooldown != 0 ||
        !HasWeapon(0))
        return false;
    if (HasTurret()) {
        // Five degrees is enough to count as bearing, as the traverse closes the rest;
        // FireWhenLaid still waits for 0.4 degrees before it shoots.
        const float off = WrapHalfTurn(HeadingDegrees(px - x, py - y) - ComputeHeading());
        return std::fabs(off) <= 5.0f;
    }
    return CanBearOn(px, py, turnSpeed != 0.0f);
}

// A true answer makes StepUpdate turn the hull towards the target; a false one makes it stop
// turning. It is therefore asked afresh while a turn is under way, and several limits below differ
// for that case.
bool VehicleUnit::ShouldTurnHullToTarget(int32_t mode)
{
    if (HasTurret() || !CanMoveNow() || nextShotDelay != 0.0f ||
        !(commandDelay == 0.0f || waypointCount == 0) || !(mode == 3 || mode == 5) || !target)
        return false;
    if (TurretCanBear(target->x, target->y))
        return false;
    const bool turning = turnSpeed != 0.0f;
    // TurretCanBear also refuses for reasons other than angle, such as a running faceCooldown, so
    // the arc is tested by itself: a target inside it needs no turn of the hull.
    if (CanBearOn(target->x, target->y, turning))
        return false;
    const float d = std::hypot(target->x - x, target->y - y);
    // The smaller limit while turning keeps a turn from stopping as soon as it has begun. For a
    // gun that does not yet bear, a bearing of 15 degrees is too little to start a turn by this
    // limit but enough to continue one.
    const float limit = turning ? 11.5f : 17.5f;
    const bool notFort = target->kind != kFortification;
    const float bearing = RelativeBearingTo(target->x, target->y, false, true);
    // The target already lies outside the gun's traverse here. A gun that traverses less than the
    // limit would otherwise never bear on a target between its traverse and the limit, and a
    // turn would stop at the limit still short of it: such a gun turns the hull until it bears.
    const bool narrowGun = FixedGunArc(target->x, target->y, turning) < limit;
    if (notFort && (bearing > limit || narrowGun)) {
        // Turning the hull is accepted at closer ranges only against a target that cannot answer:
        // it has no weapon to fire, is not present, or is too far away for its own weapons.
        const bool harmless = !target->HasFiringWeapon(false, true) || !target->IsPresent() ||
                              !target->IsWithinWeaponRange(d, 0, 1.0f);
        if (d <= (turning ? 160.0f : 140.0f) && harmless)
            return true;
        // A target that cannot move is worth turning to from further off, provided a secondary
        // weapon is usable. As above, the range grows by 20 m once the turn has begun.
        if (d <= (turning ? 260.0f : 240.0f) && !target->CanMoveNow() && HasUsableSecondary(true))
            return true;
    }
    // The last way in ignores the bearing limit: a usable first mount of arm class 4 justifies the
    // turn within 150 m, except towards a fortification.
    const SmallArmRecord* arm = gSmallArmTable.Find(static_cast<int32_t>(Type().mg1SmallArm));
    return arm && arm->armClass == 4 && UsableGunsMount0() > 0 && notFort && d <= 150.0f;
}

// Turret angles are relative to the hull, so the hull's facing is taken off the map heading. With
// a heading of 10 and a facing of 350 the difference of -340 wraps to 20.
void VehicleUnit::PointTurretAt(float px, float py)
{
    turretAngle = WrapHalfTurn(HeadingDegrees(px - x, py - y) - facing);
}

// The direction (+1 or -1) that reaches the wanted angle without crossing a limited mount's
// dead arc; 0 when the next step would leave the arc.
float VehicleUnit::TraverseDirection(float wanted)
{
    const VehicleTypeRecord& type = Type();
    float step = WrapHalfTurn(wanted - turretAngle) >= 0.0f ? 1.0f : -1.0f;
    // Two zero limits mean a mount that turns all the way round, for which the shorter way is
    // right.
    if (type.leftTraverse == 0 && type.rightTraverse == 0)
        return step;
    // A negative left limit marks a mount centred on the rear; its size, like that of the right
    // limit, is the width of the arc on that side.
    const float centre = type.leftTraverse < 0 ? 180.0f : 0.0f;
    const float left = std::fabs(static_cast<float>(type.leftTraverse));
    const float right = std::fabs(static_cast<float>(type.rightTraverse));
    // Angles measured from the mount's centre grow counter-clockwise, to the mount's left (as a
    // heading does): the arc runs from -right to +left, the sides the gun's bearing test gives
    // each limit.
    const float from = WrapHalfTurn(turretAngle - centre);
    const float to = std::clamp(WrapHalfTurn(wanted - centre), -right, left);
    // Inside a limited arc the shorter way may lead through the dead arc. With 100 degrees on
    // either side, a turret at 90 that wants -100 would be 170 degrees away going on to the left,
    // but it has to swing back over the centre, so the answer is -1.
    step = to >= from ? 1.0f : -1.0f;
    const float next = from + step * TurretTraverseRate();
    if (next > left + 1e-3f || next < -right - 1e-3f)
        return 0.0f;
    return step;
}

// Apart from the final snap this only sets turretTurnRate; the angle itself changes in
// AdvanceTurret at the end of the step. Calling it again in a later step corrects the rate as the
// target or the hull moves.
void VehicleUnit::TraverseTurretToward(float px, float py)
{
    const float heading = ComputeHeading();
    const float rate = TurretTraverseRate();
    const float wantedHeading = HeadingDegrees(px - x, py - y);
    const float off = WrapHalfTurn(wantedHeading - heading);
    // Less than one step of traverse remains, so the turret is put straight on the line; turning
    // at the full rate would carry it past and make it swing back.
    if (std::fabs(off) <= rate) {
        if (std::fabs(off) > 0.03f)
            PointTurretAt(px, py);
        if (turretTurnRate != 0.0f) {
            turretTurnRate = 0.0f;
            gUnitChanged = 1;
        }
        return;
    }
    const float wanted = WrapHalfTurn(wantedHeading - facing);
    const float rateNow = TraverseDirection(wanted) * rate;
    // The change flag goes up only when the rate differs, so a long steady swing raises it once
    // and not at each step.
    if (rateNow != turretTurnRate) {
        turretTurnRate = rateNow;
        gUnitChanged = 1;
    }
}

// Runs from EndOfStep, after the gun has had its chance to fire, so a swing set in this step
// affects the aim only from the next one. It also runs on the early exits of StepUpdate, where a
// rate set earlier keeps turning the turret.
void VehicleUnit::AdvanceTurret()
{
    if (turretTurnRate == 0.0f)
        return;
    turretAngle = WrapHalfTurn(turretAngle + turretTurnRate);
    const VehicleTypeRecord& type = Type();
    if (type.leftTraverse == 0 && type.rightTraverse == 0)
        return;
    const float centre = type.leftTraverse < 0 ? 180.0f : 0.0f;
    const float left = std::fabs(static_cast<float>(type.leftTraverse));
    const float right = std::fabs(static_cast<float>(type.rightTraverse));
    // As in TraverseDirection: the left limit bounds the angles above the centre.
    const float from = WrapHalfTurn(turretAngle - centre);
    // A swing that passes the limit is put back on it and stopped: with a left limit of 100, an
    // angle of 101 becomes 100 and the rate 0.
    if (from > left || from < -right) {
        turretAngle = WrapHalfTurn(centre + std::clamp(from, -right, left));
        turretTurnRate = 0.0f;
        gUnitChanged = 1;
    }
}

// Home is straight ahead, or straight back for a mount centred on the rear. As in
// TraverseTurretToward, the last part is a snap and the rest a rate, whose direction respects the
// arc.
void VehicleUnit::ReturnTurretHome()
{
    const float home = Type().leftTraverse < 0 ? 180.0f : 0.0f;
    const float off = WrapHalfTurn(home - turretAngle);
    const float rate = TurretTraverseRate();
    if (off == 0.0f)
        return;
    if (std::fabs(off) <= rate) {
        turretAngle = home > 180.0f - 1e-3f ? 180.0f : home;
        turretTurnRate = 0.0f;
    } else {
        turretTurnRate = TraverseDirection(home) * rate;
    }
    gUnitChanged = 1;
}

// The count grows with the square of the range, and the random part adds up to one round. At 100 m
// the fixed part is 3.19 - 0.34 + 0.73, about 3.57, so the result is 4 or 5.
int32_t VehicleUnit::ShotsForRange(float d)
{
    const float n = RandomUnit() + 0.0003188f * d * d - 0.003397f * d + 0.7266f;
    return std::max(1, static_cast<int32_t>(std::lround(n)));
}

// Called once a step for a bogged vehicle, hence the chance per second is scaled by the step
// length. At quality 3 it is 0.016 a second, or 0.0004 a step.
void VehicleUnit::RollBoggedOutcome()
{
    if (!bogged || immobilised)
        return;
    const int32_t q = GetQualityLevel();
    if (RandomUnit() >= (static_cast<float>(q) * 0.002f + 0.01f) * kStepSeconds)
        return;
    // Better crews are less likely to wreck the running gear: at quality 3 one outcome in five
    // immobilises the vehicle and the others free it. An immobilised vehicle keeps its bogged
    // flag, and the test at the top ends further rolls.
    if (RandomInt(q + 2) == 0) {
        immobilised = 1;
        PostSoundEvent(21);
        ClearWaypoints();
    } else {
        bogged = 0;
    }
    gUnitChanged = 1;
}

// Does nothing when the hatches already stand as wanted, so callers may ask repeatedly. Of the
// code only zero or non-zero is passed on, which makes 15 and 20 equivalent here.
void VehicleUnit::ChangePosture(bool buttonUp, int32_t code)
{
    if ((buttonedUp != 0) == buttonUp)
        return;
    ToggleHatch(code != 0, buttonUp ? 1.0f : 0.0f);
}

void VehicleUnit::ResetFirePlan(float value)
{
    aimHold = value;
    selectedSmallArm = kNoSmallArmCode;
}

void VehicleUnit::PeriodicMoveCheck()
{
    // A moving vehicle looks a little way ahead for a blocked route.
    ProbeAhead();
}

void VehicleUnit::AfterFiringStep()
{
    // A vehicle that has just fired holds its ground until the range timer lets it go.
    mayReposition = 0;
}

// Stops at the first match, and leaves the sight test until side, kind, activity and distance have
// ruled out the other units.
bool VehicleUnit::SeesEnemyInfantryWithin(float range)
{
    if (!gBattle)
        return false;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (other->kind != kInfantry || other->side == side || !other->IsActive())
            continue;
        if (std::hypot(other->x - x, other->y - y) <= range && CanSeeUnit(other, nullptr))
            return true;
    }
    return false;
}

// Closing and opening are deliberately unequal in speed: open hatches shut in the same step that a
// target and a usable weapon come together, whereas shut ones open only on a periodic roll.
void VehicleUnit::UpdateCrewPosture()
{
    bool buttoned = false;
    if (!CanUseTopWeapon(&buttoned))
        return;
    const bool usable = HasUsableWeaponForTarget(false);
    if (!buttoned) {
        if (usable)
            ChangePosture(true, 15);
        return;
    }
    const int32_t level = GetLevelFor(3);
    // The better the level, the more often the crew considers opening up: level 5 gives 160 steps,
    // or four seconds, and from level 8 on it is 40 steps, one second.
    const int32_t period = std::max(1, 9 - level) * 40;
    if (waitSteps != 0 || crewExposureBlocked || usable || lastStep % static_cast<uint32_t>(period) != 0 ||
        SeesEnemyInfantryWithin(150.0f))
        return;
    float p = HasUsableWeaponForTarget(true) ? 0.2f : 0.1f;
    const bool lonelyHeadquarters = IsHeadquarters(nullptr) && !linkedUnit && CountSubordinates(true) == 0;
    // Since usable has already ended the call, a target here means that the vehicle has no weapon
    // for it or has three or more heads to show.
    if ((lonelyHeadquarters || HasOptics()) && target) {
        const float d = std::hypot(target->x - x, target->y - y);
        // Beyond 800 m the chance climbs with distance: 0.6 at 1300 m and 1.0 from 1800 m on,
        // before stress is taken off.
        if (d > 800.0f)
            p = 0.2f + (std::min(d, 1800.0f) - 800.0f) * 0.0008f;
    }
    // Stress lowers the chance in proportion: at 70 a fifth of it is lost, so 0.6 becomes 0.48.
    p *= 1.0f - stress / 350.0f;
    if (RandomUnit() < p)
        ChangePosture(false, 0);
}

// Looks once in 40 steps at a vehicle whose turret is already on an armed target while its hull
// points well away from it, and scores the shot in a trial pose with the hull turned 10 degrees
// nearer.
void VehicleUnit::TurnToFaceCheck()
{
    if (!target || lastStep % 40 != 0 || !CanMoveNow() || !IsArmored(0, 0) || !target->HasAnyWeaponMount(0))
        return;
    const float turretOff = WrapHalfTurn(HeadingDegrees(target->x - x, target->y - y) - ComputeHeading());
    const float hullOff = WrapHalfTurn(HeadingDegrees(target->x - x, target->y - y) - facing);
    if (std::fabs(turretOff) > 5.0f || std::fabs(hullOff) <= 22.5f)
        return;
    const float first = ScoreFireOption(target);
    if (first < 0.2f)
        return;
    // ScoreFireOption judges the live vehicle, so the trial pose is written into its own fields.
    // Both must be restored before anything else reads them.
    const float savedFacing = facing;
    const float savedTurret = turretAngle;
    facing = Wrap360(facing + (hullOff > 0.0f ? 10.0f : -10.0f));
    turretAngle = 0.0f;
    const float second = ScoreFireOption(target);
    facing = savedFacing;
    turretAngle = savedTurret;
    if (second >= 0.25f || (second > 0.1f && second < first / 3.0f))
        faceCooldown = 40;
}

void VehicleUnit::RetargetSoftTarget()
{
    // The window is exactly one step wide, so an aim time running down step by step falls into it
    // once, and the target is not reconsidered throughout the aim.
    if (!(aimTime >= 0.2f && aimTime < 0.225f) || nextShotDelay != 0.0f || !target || !weaponsReady ||
        HoldsFire())
        return;
    if (!(IsMoving(*this) || IsMoving(*target)) || target->IsArmored(1, 0) ||
        target->HasFiringWeapon(false, true) || !HasFiringWeapon(true, true) ||
        ChooseAmmunition(target, 0) == 4)
        return;
    // The aim is saved because the target is cleared before the new choice. If the same target
    // comes back, its aim time and counter are restored and the crew loses nothing by having
    // looked.
    Unit* old = target;
    const float oldAim = aimTime;
    const int16_t oldLevel = aimCounter;
    ClearTarget(false, false);
    ChooseTargetThisStep(1, old);
    if (target == old) {
        target = old;
        aimTime = oldAim;
        aimCounter = oldLevel;
    } else if (target) {
        // A different choice is not engaged at once: it is dropped again and the reaction
        // countdown lengthened.
        ClearTarget(false, false);
        reactionCountdown = static_cast<uint16_t>(reactionCountdown + 120);
    }
}

// Returns true only when a round has gone off. The hull must not be turning, but the vehicle may
// be rolling. A main gun still reloading or held by faceCooldown is turned away before any laying
// is done.
bool VehicleUnit::FireWhenLaid(float tx, float ty)
{
    if (!(target || areaTarget) || turnSpeed != 0.0f || !weaponsReady || gunDestroyed ||
        nextShotDelay != 0.0f || !HasWeapon(0) || faceCooldown != 0)
        return false;
    const float off = WrapHalfTurn(HeadingDegrees(tx - x, ty - y) - ComputeHeading());
    if (std::fabs(off) > 0.4f || (target && target->kind == kFortification))
        return false;
    // Elevation is worked even while aimTime still runs, so that the gun is laid by the time the
    // aim is complete.
    UpdateGunElevation(true);
    // Raised before the round is resolved and dropped straight after it.
    if (speed != 0.0f)
        firedOnMove = 1;
    int32_t slot = kNoRoundKind;
    if (aimTime != 0.0f || !CanFireAtTarget(&slot) || !CanFireFromPosition())
        return false;
    ResolveFireAt(slot, 0);
    firedOnMove = 0;
    const float d = target ? std::hypot(target->x - x, target->y - y) : std::hypot(tx - x, ty - y);
    // Only weapon kind 6 firing from slot 0 spends several rounds on one shot, and the number
    // depends on range; otherwise one round goes.
    const int32_t rounds = slot == 0 && GetWeaponKind() == 6 ? ShotsForRange(d) : 1;
    for (int32_t i = 0; i < rounds; ++i)
        UseAmmo(slot);
    const bool emptyForTarget =
        target && ammunition[0] == 0 && ammunition[1] == 0 && ammunition[2] == 0 && ammunition[3] == 0;
    // With the first four slots empty, or smoke fire ordered and slot 5 empty, the target is given
    // up so that the next step's intents no longer act on it.
    if (emptyForTarget || (smokeFire && ammunition[5] == 0))
        ClearTarget(false, false);
    return true;
}

void VehicleUnit::UpdateBehaviour()
{
    StepUpdate();
}

// The stages depend on their order: the target is chosen before the intents, the mode they give
// decides both manoeuvre and laying, and the gun fires after both. The ways out lead through
// EndOfStep, which turns the turret and settles the timers even when a stage ends the step early.
void VehicleUnit::StepUpdate()
{
    // 1. Timers.
    const bool timersBefore = fireBlockTime > 0.0f || moveBlockTime > 0.0f;
    // With fewer than two men left this timer stands still, and so does what depends on it: target
    // choice, laying and the main gun's reload. The move block has no such condition.
    if (fireBlockTime > 0.0f && GetRemainingMen() >= 2)
        fireBlockTime = CountDown(fireBlockTime);
    moveBlockTime = CountDown(moveBlockTime);
    // Compares the two blocks taken together, so one running out while the other continues raises
    // no change.
    if (timersBefore != (fireBlockTime > 0.0f || moveBlockTime > 0.0f))
        gUnitChanged = 1;
    if (faceCooldown > 0)
        --faceCooldown;
    // Taken before any motion in this step, so that EndOfStep can tell a start or a stop.
    const bool movingBefore = IsMoving(*this);
    bool reissue = false;
    bool fired = false;

    // 2. A cover arc that may no longer be ordered goes.
    if (coverArcSet && !IsCommandAllowed(arcKind ? kArmourArcCommand : kCoverArcCommand))
        ClearCoverArc();

    // 3. A bail-out under way.
    if (bailOutDelay >= 0) {
        CoastStep(false);
        StepAbandonCountdown();
        EndOfStep(fired, movingBefore, reissue);
        return;
    }

    // 4. Immobilised and unable to fight: only roll out.
    if (immobilised && !haltToggle) {
        // A pillbox holds out one morale state longer than other vehicles and counts as armed
        // whatever its weapons.
        const int32_t moraleLimit = Type().vehicleClass == static_cast<uint32_t>(kPillboxClass) ? 6 : 5;
        const bool armed = HasWeapon(0) || HasUsableSecondary(true) ||
                           Type().vehicleClass == static_cast<uint32_t>(kPillboxClass);
        if (gunDestroyed || GetMoraleState() >= moraleLimit || !armed) {
            ResetFirePlan(0.0f);
            CoastStep(false);
            EndOfStep(fired, movingBefore, reissue);
            return;
        }
    }

    // 5. Target choice and the turn-to-face check.
    bool chose = false;
    if (fireBlockTime == 0.0f) {
        chose = ChooseTargetThisStep(0, target);
        TurnToFaceCheck();
    }
    // 6. A soft target that moves is given up for a better one.
    RetargetSoftTarget();
    // 7. Hatches.
    UpdateCrewPosture();
    // 8. A delayed move that has nothing left to wait for.
    if (waypointCount > 0 && waypoints[0].orderType == kDelayedMoveOrder &&
        ((commandDelay == 0.0f && chose && !target) || gunDestroyed || !HasAmmunition()))
        reissue = true;
    // 9.
    if (lastStep % 10 == 0 && IsMoving(*this))
        PeriodicMoveCheck();

    // 10. Intents.
    float tx = 0.0f, ty = 0.0f, th = 0.0f;
    bool hasTargetPosition = GetTargetPosition(&tx, &ty, &th);
    int32_t move = GetMoveIntent();
    if (gunDestroyed && move == 2) {
        move = 1;
        ClearWaypoints();
    }
    int32_t fire = GetFireIntent(move);
    int32_t mode = CombineIntents(fire, move);
    if (move == 2 && mode == 2 && HasTurret() && target &&
        RelativeBearingTo(target->x, target->y, false, true) > 90.0f) {
        target = nullptr;
        hasTargetPosition = GetTargetPosition(&tx, &ty, &th);
        fire = GetFireIntent(move);
        mode = CombineIntents(fire, move);
    }

    // 11. Manoeuvre.
    bool turretToArc = false;
    // A vehicle still rolling takes this branch even while its movement is blocked: the block
    // makes the move intent 0, which leads to a mode that calls StopMotion.
    if ((!immobilised && !bogged && moveBlockTime == 0.0f) || IsMoving(*this)) {
        float cx = 0.0f, cy = 0.0f;
        if (coverArcSet)
            GetCoverArcCentrePoint(&cx, &cy);
        // The cover arc is watched only when there is nothing to aim at, fire is not blocked and
        // morale state is below 5.
        const bool arcDuty =
            !hasTargetPosition && coverArcSet && fireBlockTime == 0.0f && GetMoraleState() < 5;
        if (mode == 1 || mode == 4) {
            ExecuteOrder();
            if (arcDuty) {
                TraverseTurretToward(cx, cy);
                // Tells the turret stage to keep its hands off; otherwise it would send the turret
                // home or cancel the rate just set.
                turretToArc = true;
            }
        } else {
            StopMotion(false);
            if (hasTargetPosition && ShouldTurnHullToTarget(mode)) {
                TurnTowards(tx, ty, Type().leftTraverse < 0);
            } else {
                StopTurning();
                if (arcDuty) {
                    if (HasTurret()) {
                        TraverseTurretToward(cx, cy);
                        turretToArc = true;
                    } else if (!CanMoveNow()) {
                        // A turretless vehicle that cannot turn is tested with a point one metre
                        // ahead of it. If its front lies outside the arc it could not cover it, so
                        // the arc is dropped.
                        if (!IsInsideCoverArc(x + std::cos(facing * 0.0174533f),
                                              y + std::sin(facing * 0.0174533f)) &&
                            Type().vehicleClass != static_cast<uint32_t>(kPillboxClass))
                            ClearCoverArc();
                    } else {
                        TurnTowards(cx, cy, false);
                    }
                }
            }
            RollBoggedOutcome();
        }
    } else {
        CoastStep(false);
        // A bogged vehicle stood still from the step it sank in, so it never takes the stand-still
        // half of the manoeuvre above; its crew still works it free (or wrecks the running gear)
        // at the same chance every step it stands bogged.
        RollBoggedOutcome();
    }

    // 12. Early laying.
    if ((Type().flags & kEarlyLayingFlag) && (target || areaTarget) && turnSpeed == 0.0f &&
        hasTargetPosition &&
        std::fabs(WrapHalfTurn(HeadingDegrees(tx - x, ty - y) - ComputeHeading())) <= 0.4f)
        UpdateGunElevation(false);

    // 13. The mounts, then the turret and the main gun.
    FireSmallArms();
    if (fireBlockTime == 0.0f) {
        if (aimHold == 0.0f && !turretToArc) {
            if (hasTargetPosition && mode >= 2 && !gunDestroyed) {
                TraverseTurretToward(tx, ty);
            } else {
                if (gunDestroyed || ((IsMoving(*this) || turnSpeed != 0.0f) && CanMoveNow()))
                    mayReposition = 1;
                // Without leave to reposition the turret stays where it points and only its swing
                // is stopped; EndOfStep grants that leave once the range timer has run out.
                if (mayReposition) {
                    ReturnTurretHome();
                } else if (turretTurnRate != 0.0f) {
                    turretTurnRate = 0.0f;
                    gUnitChanged = 1;
                }
            }
        }
        // Reloading goes on only while fire is not blocked. It comes before the firing test, so
        // the gun may shoot in the very step the delay reaches 0.
        if (nextShotDelay > 0.0f) {
            nextShotDelay = CountDown(nextShotDelay);
            if (nextShotDelay == 0.0f)
                gUnitChanged = 1;
        }
        if (hasTargetPosition && FireWhenLaid(tx, ty)) {
            fired = true;
            // A delayed move waits for the shot: once it is fired the vehicle holds for at least
            // 2.5 seconds more, and the order becomes an ordinary move.
            if (waypointCount > 0 && waypoints[0].orderType == kDelayedMoveOrder) {
                commandDelay = std::max(commandDelay, 2.5f);
                reissue = true;
            }
        }
        // Tried once in 400 steps, or ten seconds, counting only steps in which fire is not
        // blocked. At quality 3 the chance is 60 in 100, and from quality 6 on it is certain.
        if (Type().smokeDevice == 3 && ++closeDefenceTimer > 399) {
            closeDefenceTimer = 0;
            if (RandomInt(100) < (GetQualityLevel() + 1) * 15)
                FireCloseDefenceWeapon();
        }
    }
    // 14-19.
    EndOfStep(fired, movingBefore, reissue);
}

void VehicleUnit::EndOfStep(bool fired, bool movingBefore, bool reissue)
{
    // 14. Re-issue of a delayed move as a plain one, backwards when the point lies behind.
    if (reissue && waypointCount > 0) {
        // Only the order type changes, the point stays. At a bearing of 120 degrees the vehicle
        // backs towards it, at 60 it drives forward.
        const Waypoint& w = waypoints[0];
        waypoints[0].orderType =
            RelativeBearingTo(w.x, w.y, false, true) > 90.0f ? kReverseOrder : kPlainMoveOrder;
    }
    // 15.
    AdvanceTurret();
    // 16. Engine sound.
    const bool moving = IsMoving(*this);
    // Read before the decrement, which would otherwise hide the zero.
    const bool timerDue = engineSoundTimer == 0;
    --engineSoundTimer;
    if (timerDue || moving != movingBefore) {
        PostEngineSound(moving ? 1 : 0);
        if (moving && HasWeapon(0))
            reactionCountdown = kDelayWhileMoving;
    }
    // 17.
    if (fired)
        AfterFiringStep();
    else
        RecordFireStep(2);
    // 18. Weapon-range timer.
    if (moving) {
        rangeQuietTimer = 0;
    } else if (target && IsArmored(0, 0) && HasFiringWeapon(false, true) &&
               target->IsWithinWeaponRange(UnitEyeDistance(*this, *target), 0, 1.3f) &&
               target->HasAnyWeaponMount(0)) {
        // Renewed while the armed target stays within 1.3 times its weapon range; after that the
        // 6800 steps keep the vehicle in place for another 170 seconds.
        rangeQuietTimer = kRangeQuietSteps;
        mayReposition = 0;
    } else {
        if (rangeQuietTimer > 0)
            --rangeQuietTimer;
        if (rangeQuietTimer == 0 && CanMoveNow())
            mayReposition = 1;
    }
    // 19.
    if (waitSteps > 0)
        --waitSteps;
    if (speed != 0.0f && turnSpeed != 0.0f && lastStep % 8 == 0)
        gUnitChanged = 1;
}

bool VehicleUnit::ChooseTargetThisStep(int32_t pass, Unit*)
{
    return Unit::ChooseTargetThisStep(pass != 0);
}

float VehicleUnit::ScoreFireOption(Unit* other)
{
    if (!other)
        return 0.0f;
    // The leading :: is needed, since the member of the same name hides the free function that
    // does the scoring.
    return ::ScoreFireOption(*this, *other, ChooseAmmunition(other, 0), false, true, true, 0, 1, false);
}

void VehicleUnit::FireCloseDefenceWeapon()
{
    if (!gBattle)
        return;
    Unit* nearest = nullptr;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (other->kind != kInfantry || other->side == side || !other->active || other->IsCaptured())
            continue;
        // Within 40 m, measured from the crew's eyes to the men's.
        if (UnitEyeDistance(*this, *other) <= 40.0f) {
            // The first unit found in list order is taken, and the search ends there.
            nearest = other;
            break;
        }
    }
    if (!nearest)
        return;
    if (!buttonedUp)
        ChangePosture(true, 20);
    // Asked again because the hatches may not have closed; the weapon is used only from a closed
    // vehicle.
    if (!buttonedUp)
        return;
    PostSmokeDeviceSound();
    float px = 0.0f, py = 0.0f;
    // The bomb lands up to 10 m from the men along either axis. A point is redrawn only if it is
    // within 4 m of the vehicle on both: offsets of 3 and 3 are rejected, 3 and 5 accepted. The 20
    // m square is larger than the excluded one, so some point can be found.
    do {
        px = nearest->x + RandomFloat(20.0f) - 10.0f;
        py = nearest->y + RandomFloat(20.0f) - 10.0f;
    } while (std::fabs(px - x) < 4.0f && std::fabs(py - y) < 4.0f);
    const Battlefield* map = Battlefield::Current();
    const float ground = map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f;
    const int32_t flight =
        ShotFlightTime(kCloseDefenceWeapon, kGrenadeShot, 0, nullptr, px, py, ground, nullptr);
    BattleEvent* event = gBattle->AddEvent(0);
    event->kind = BattleEvent::EventShot;
    event->shooter = this;
    event->targetUnit = nearest;
    event->x = x;
    event->y = y;
    event->height = GetElevation();
    event->endX = px;
    event->endY = py;
    event->endHeight = ground;
    event->spread = RoundBlastFalloff(kCloseDefenceWeapon, 0);
    event->flightSteps = flight;
    event->arc = 1.0f;
    event->shotClass = 1;
    event->alwaysVisible = IsActiveOrSpotter() ? 1 : 0;
    // The event and the timed item share the same flight time and landing point, so the bomb as
    // shown and the bomb that counts arrive together.
    ShotRecord* item = gBattle->AddTimedItem(this, nearest, flight, side, 0);
    item->projectileEvent = event;
    item->shotKind = kGrenadeShot;
    item->weapon = kCloseDefenceWeapon;
    item->roundKind = 0;
    item->startX = x;
    item->startY = y;
    item->startHeight = GetElevation();
    item->landingX = px;
    item->landingY = py;
    item->landingHeight = ground;
    PostFireSoundEvent(80, kCloseDefenceWeapon, 0, px, py);
}

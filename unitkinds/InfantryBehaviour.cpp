// Infantry in each step of the action phase: what it does now, how it moves and turns for it,
// what it fires, its pose, its calls under stress and stepping apart from crowding friends.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/TargetChoice.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

namespace {

constexpr int32_t kWithdrawOrder = 9;
constexpr int32_t kFastOrder = 8;
constexpr int32_t kStayOrder = 17;
constexpr int32_t kLastOrder = 17;
constexpr int32_t kEmplacedClass = 6;
constexpr float kStep = 0.025f;

float CountDown(float value)
{
    return value > kStep ? value - kStep : 0.0f;
}

const OrderTypeRecord& OrderRow(int32_t index)
{
    return gOrderTypeTable.Row(index);
}

bool HasRealOrders(const Unit& unit)
{
    return unit.waypointCount > 1 || (unit.waypointCount == 1 && unit.waypoints[0].orderType != kStayOrder);
}

} // namespace

void InfantryUnit::UpdateBehaviour()
{
    aimTimer = CountDown(aimTimer);
    const int32_t m = GetMoraleState();
    const uint32_t oldOrderType = orderType;
    if (m < 5 && !captured && !freed && nextShotDelay >= 0.0f) {
        Unit* oldTarget = target;
        ChooseTargetThisStep();
        if (gBattle && gBattle->setupCode == 3 && Type().weapon == static_cast<uint32_t>(kNoWeapon) &&
            target && RandomInt(3600) == 0 &&
            RandomUnit() < std::exp(-0.3632f * static_cast<float>(GetLevelFor(1))))
            ShiftObservedTarget();
        if (!target && oldTarget && oldTarget->kind != kFortification && Type().category != 0)
            RollVoiceSound(14, 35, 0.0f, 1.5f);
        if (target && target != oldTarget && HasDirectFireWeapon(false)) {
            int32_t call = 2;
            if (target->kind == kVehicle) {
                const VehicleTypeRecord* type = target->VehicleType();
                call = type && type->vehicleClass == static_cast<uint32_t>(kEmplacedClass) ? 0
                       : target->IsArmored(1, 0)                                           ? 3
                                                                                           : 4;
            } else if (target->HasFiringWeapon(false, false)) {
                call = 1;
            }
            RollVoiceSound(call, 30, 0.0f, 1.5f);
        }
    }

    const bool riding = FollowCarrier(true) || BoardVehicle();
    const bool stay = waypointCount > 0 && waypoints[0].orderType == kStayOrder;
    if (riding) {
        orderType = 1;
    } else {
        orderType = static_cast<uint32_t>(ChooseAction(1));
        const OrderTypeRecord& action = OrderRow(static_cast<int32_t>(orderType));
        if (onSkis && action.skisAllowed == 0) {
            onSkis = 0;
            gUnitChanged = 1;
        }
        if (orderType == 1 && !stay) {
            StopMotion(false);
            if (secondCountdown == 0.0f && (waypointCount == 0 || commandDelay > 0.0f)) {
                float tx = 0.0f;
                float ty = 0.0f;
                if (GetTargetPosition(&tx, &ty, nullptr)) {
                    TurnTowards(tx, ty, false);
                } else if (coverArcSet) {
                    GetCoverArcCentrePoint(&tx, &ty);
                    TurnTowards(tx, ty, false);
                } else {
                    StopTurning();
                }
            } else {
                StopTurning();
            }
        } else if (orderType == 0 && !stay) {
            StopMotion(true);
        } else if (waypointCount > 0 && (secondCountdown == 0.0f || speed != 0.0f)) {
            // A stay keeps the unit where it stands but faces it toward its point first: that is
            // how a unit shot at from the flank comes round to face the fire.
            if (TurnTowards(waypoints[0].x, waypoints[0].y, false))
                ExecuteOrder();
            else
                StopMotion(false);
        } else if (speed == 0.0f) {
            StopTurning();
        }
        if (m < 5 && !captured && !freed)
            FireStep(orderType == 0);
    }

    const OrderTypeRecord& action = OrderRow(static_cast<int32_t>(orderType));
    if (secondCountdown == 0.0f) {
        const int32_t pose = IsPassenger(false) ? 2 : (onSkis ? action.poseOnSkis : action.poseOnFoot);
        SetFigurePose(pose);
    } else {
        SetWeaponMode();
    }

    if (active) {
        float rate = 0.0f;
        int32_t call = 21;
        if (m < 5) {
            // The order's rate is kept in ten-thousandths.
            rate = static_cast<float>(action.moraleCallRate) * 0.0001f;
            call = static_cast<int32_t>(action.moraleCall);
        } else {
            rate = speed != 0.0f ? 0.0005f : 0.0002f;
            if (m == 6)
                rate *= 2.0f;
            else if (m > 6)
                rate *= 3.0f;
        }
        if (rate != 0.0f && RandomUnit() < static_cast<float>(GetRemainingMen()) * rate * 0.1f)
            RollVoiceSound(call, 100, 0.0f, 1.5f);
    }

    if (!HasRealOrders(*this) && RandomInt(160) == 0 && IsEffective()) {
        if (InfantryUnit* crowding = FindCrowdingUnit(x, y, heightAboveGround))
            if (crowding->GetCrowdingRank(crowding->x, crowding->y) <= GetCrowdingRank(x, y))
                SpreadOutFrom(true, crowding);
    }

    if ((captured || m > 5) && !fireState) {
        fireState = 1;
        gUnitChanged = 1;
    }
    if (orderType != oldOrderType)
        gUnitChanged = 1;
    if (IsArtillerySpotter() && areaTarget && lastStep % 40 == 0)
        gUnitChanged = 1;
}

void InfantryUnit::SetFigurePose(int32_t pose)
{
    const int32_t figures = IsSplittableSquad() ? kFigures : 1;
    for (int k = 0; k < figures; ++k) {
        if (static_cast<int32_t>(members[k].state) == pose)
            continue;
        members[k].state = static_cast<uint32_t>(pose);
        // The figure starts the new pose's animation when it is next drawn.
        members[k].poseTimer = 0;
        gUnitChanged = 1;
    }
}

void InfantryUnit::SetWeaponMode()
{
    if (!OrderRow(static_cast<int32_t>(orderType)).firePausePose)
        return;
    constexpr int32_t kPausedStill = 3;
    constexpr int32_t kPausedMoving = 4;
    SetFigurePose(speed == 0.0f ? kPausedStill : kPausedMoving);
}

void InfantryUnit::ChooseTargetThisStep()
{
    Unit::ChooseTargetThisStep(false);
}

Unit* InfantryUnit::FindBestNearbyTarget()
{
    return ::FindBestNearbyTarget(*this);
}

void InfantryUnit::ShiftObservedTarget()
{
    if (!gBattle || !target)
        return;
    PointerList candidates;
    candidates.DisownItems();
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (other->kind != kInfantry || other->side == side || !other->active)
            continue;
        const float fromHere = std::hypot(other->x - x, other->y - y);
        const float fromTarget = std::hypot(other->x - target->x, other->y - target->y);
        if (fromHere > 75.0f && fromTarget < 150.0f && CanSeeUnit(other, nullptr))
            candidates.Append(other);
    }
    if (candidates.Count() == 0)
        return;
    target = static_cast<Unit*>(candidates.GetAt(RandomInt(candidates.Count())));
    aimCounter = 0;
    gUnitChanged = 1;
}

int32_t InfantryUnit::ChooseAction(int32_t mode)
{
    const int32_t m = GetMoraleState();
    const int32_t speedClass = GetSpeedClass();
    int32_t a = 1;
    // A unit holding at the end of its leg is not led on to its boarding vehicle: the route to the
    // vehicle is laid (or dropped with a vehicle that can no longer take it) only once it moves on.
    if (!hide && !(mode == 1 && RouteToBoardingVehicle()) && CanMoveNow() && commandDelay == 0.0f &&
        waypointCount > 0) {
        Waypoint& w = waypoints[0];
        if (w.orderType < 0 || w.orderType > kLastOrder)
            w.orderType = 4;
        a = w.orderType == kStayOrder ? 1 : w.orderType;
        const Battlefield* map = Battlefield::Current();
        const bool cellEffect = map && map->TestCellEffect(x, y, nullptr);
        // In the open: no covering ground under the unit and nothing at its cell.
        const bool exposed = !TerrainPropertyAt(1) && !cellEffect;
        // A tired unit falls back to the order its fatigue allows; a row that names itself ends it.
        for (int guard = 0; guard <= kLastOrder; ++guard) {
            const OrderTypeRecord& row = OrderRow(a);
            if (static_cast<int32_t>(row.fatigueLimit) > FatigueLevel() ||
                static_cast<int32_t>(row.fallbackOrder) == a)
                break;
            a = std::clamp(static_cast<int32_t>(row.fallbackOrder), 0, kLastOrder);
        }
        if (m > 0 && w.orderType != kWithdrawOrder) {
            if (a == 3)
                a = 4;
            if (m >= 7) {
                a = GetBoardingOrderType();
            } else if (m == 6 || (m == 5 && !exposed)) {
                a = speedClass < 2 ? 4 : 2;
            } else if (m == 5) {
                a = 0;
            } else if (m == 4) {
                const float reach = static_cast<float>(static_cast<uint32_t>(randomSeedWord) % 25u) +
                                    7.5f * static_cast<float>(GetLevelFor(3)) + 15.0f;
                const bool keep = OrderRow(a).retreatFlag != 0 && !exposed && CanEnter(w.x, w.y, 1) &&
                                  !(map && map->TestCellEffect(w.x, w.y, nullptr)) &&
                                  std::hypot(w.x - x, w.y - y) <= reach;
                if (!keep)
                    a = target ? 1 : 0;
            } else if (a == 4) {
                if (m == 3 && speedClass > 1)
                    a = 2;
                else if (m < 3 && FatigueLevel() < static_cast<int32_t>(OrderRow(kFastOrder).fatigueLimit) &&
                         speedClass == 4)
                    a = kFastOrder;
            }
        }
    } else {
        const OrderTypeRecord& current = OrderRow(static_cast<int32_t>(orderType));
        const int32_t pose = onSkis ? current.poseOnSkis : current.poseOnFoot;
        if (hide || m > 4 || (m == 4 && !target) ||
            (!target && !areaTarget && stress > 0.0f && nextShotDelay >= 0.0f) ||
            (commandDelay > 0.0f && !target && !areaTarget && pose == 5))
            a = 0;
    }
    if (captured)
        a = static_cast<int32_t>(OrderRow(a).captiveOrder);
    return a;
}

bool InfantryUnit::SearchForTarget()
{
    if ((Type().weapon == static_cast<uint32_t>(kNoWeapon) && aimTime != 99.0f) || target || areaTarget ||
        nextShotDelay != 0.0f || IsIdleOrder(true) || HoldsFire())
        return false;
    callTimer = CountDown(callTimer);
    if (callTimer != 0.0f || (formationWord * 15u + lastStep) % 120u != 0u)
        return false;
    Unit* found = FindBestNearbyTarget();
    if (!found)
        return false;
    // A shot at what it found, without taking it on as its target.
    target = found;
    ResolveFireAt(0, 0);
    target = nullptr;
    callTimer = (RandomFloat(0.2f) + 0.8f) * 11.0f;
    return true;
}

void InfantryUnit::FireStep(bool idle)
{
    const int32_t m = GetMoraleState();
    if (SearchForTarget())
        return;
    if (nextShotDelay < 0.0f) {
        // The set-up time runs out while the unit stands steady, whatever it does meanwhile: a team
        // that moved holds its action at 1 (no target, calm) or keeps the target it had, and
        // waiting for action 0 would leave its weapon unready for good.
        if (waypointCount == 0 && m <= 3) {
            const int32_t whole = static_cast<int32_t>(nextShotDelay);
            nextShotDelay = nextShotDelay < -kStep ? nextShotDelay + kStep : 0.0f;
            if (static_cast<int32_t>(nextShotDelay) != whole || nextShotDelay == 0.0f)
                gUnitChanged = 1;
        }
        return;
    }
    if (IsArtillerySpotter() && areaTarget) {
        // A mission whose spotter is out of the fight is run by the step itself.
        if (!FireMissionOutlivesSpotter())
            SpotForArtillery();
        return;
    }
    const OrderTypeRecord& action = OrderRow(static_cast<int32_t>(orderType));
    const float limit = IsSteady() ? 1.0f : 45.0f;
    float tx = 0.0f;
    float ty = 0.0f;
    const bool inBearing = GetTargetPosition(&tx, &ty, nullptr) && IsWithinBearing(facing, limit, tx, ty);
    const bool mayFire = action.retreatFlag == 0 || !HasWeapon(0);
    if (!inBearing && mayFire) {
        if (nextShotDelay > 0.0f)
            nextShotDelay = CountDown(nextShotDelay);
        if (aimTime == 99.0f && nextShotDelay == 0.0f) {
            aimTime = 1.0f;
            RollVoiceSound(32, 50, 0.0f, 1.5f);
        }
    }
    if (idle)
        return;
    // Held fire: the squad keeps laying its weapons on the target (so it fires at once when the
    // hold is lifted) but neither fires, throws nor closes in.
    const bool held = HoldsFire();
    if (action.fireKinds >= 2 && !held)
        FireAntitankWeapon();
    if (inBearing) {
        if (!held)
            CloseAssault();
        if (mayFire && action.fireKinds != 0) {
            const bool reaches = action.retreatFlag == 0 ||
                                 GetAttackValue(DistanceToGroundPoint(tx, ty), nullptr, false, false) > 0.0f;
            if (reaches)
                AimedFire();
        }
        if (!held)
            ThrowAtTarget();
    }
    if (Type().demolition != 0 || (GetNationCode() == 1 && Type().category != 0 && assaultLevel > 0))
        ClearMines();
}

void InfantryUnit::AimedFire()
{
    // The interval after a shot runs out before the next is laid.
    if (nextShotDelay > 0.0f) {
        nextShotDelay = CountDown(nextShotDelay);
        return;
    }
    UpdateGunElevation(true);
    if (speed != 0.0f)
        firedWhileMoving = 1;
    int32_t round = kNoRound;
    if (aimTime == 0.0f && CanFireAtTarget(&round) && CanFireFromPosition()) {
        ResolveFireAt(round, 0);
        firedWhileMoving = 0;
        if (round >= 0 && round < kAmmoTypes)
            UseAmmo(round);
    }
}

bool InfantryUnit::CanFireAtTarget(int32_t* ammunitionIndex)
{
    if (!Unit::CanFireAtTarget(ammunitionIndex))
        return false;
    // Charges would be thrown at so close a point rather than fired upon.
    if (areaTarget && assaultLevel > 0 && DistanceToGroundPoint(areaX, areaY) <= 30.0f)
        return false;
    if (target && target->IsArmored(0, 0)) {
        if (orderType != 2) {
            // Men in open hatches, or a thin side or back turned to the unit, are worth the shot.
            const auto* vehicle = dynamic_cast<const VehicleUnit*>(target);
            if (vehicle && !vehicle->buttonedUp)
                return true;
            if (!target->IsArmored(1, 1) && target->RelativeBearingTo(x, y, false, true) > 120.0f)
                return true;
        }
        // Rifles and pistols alone do nothing against armour; machine guns at least make the
        // crew close up.
        int32_t weapon = kNoWeapon;
        int32_t shotKind = 0;
        const int32_t smallArmsClass = GetWeapon(&weapon, &shotKind, 0);
        return !(weapon == kNoWeapon && smallArmsClass < 2);
    }
    return true;
}

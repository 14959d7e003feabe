// Whom or where a unit engages, how long it aims, which rounds it fires and what they cost it.
#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/UnitNearPoint.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/UnitDistance.h"
#include "units/UnitsNear.h"
#include "units/fire/ArmourPenetration.h"

namespace {

constexpr float kNoAimTiming = 99.0f;
constexpr int32_t kMortarKind = 4;
constexpr int32_t kEmplacedClass = 6;
constexpr float kSpotterAimSpreadCap = 60.0f;
// An enemy nearer than this makes a unit react sooner.
constexpr float kReactionReach = 200.0f;

bool IsEmplaced(const Unit& unit)
{
    return unit.kind == Unit::kVehicle &&
           gVehicleTypeTable.Row(unit.typeIndex).vehicleClass == static_cast<uint32_t>(kEmplacedClass);
}

} // namespace

bool Unit::IsActiveSpotter()
{
    return IsArtillerySpotter() && gBattle && gBattle->IsSetupTurn();
}

bool Unit::CanTarget(Unit* other)
{
    if (!other || IsCaptured() || other->side == side)
        return false;
    if (other->active)
        return !other->IsCaptured();
    return HasWeapon(0) && other->IsPresent();
}

void Unit::ClearTarget(bool clearOrderedTarget, bool force)
{
    // A spotter's call for fire on a point stands until its task has run.
    if (!force && IsArtillerySpotter() && areaTarget && !spotterCallIdle)
        return;
    target = nullptr;
    areaTarget = 0;
    aimCounter = 0;
    offMapFire = 0;
    keepTarget = 0;
    spotterCallIdle = 1;
    ResetAim();
    if (clearOrderedTarget)
        orderedTarget = nullptr;
}

bool Unit::SetTarget(Unit* unit, float px, float py, int32_t smoke, int32_t mode)
{
    // A new fire order is an order to fire: any hold ends.
    holdFire = 0;
    spotterCallIdle = 1;
    if (mode == 0) {
        const float tx = unit ? unit->x : px;
        const float ty = unit ? unit->y : py;
        if (!IsInsideCoverArc(tx, ty, unit)) {
            coverArcSet = coverArcInForce = coverArcToEdge = 0;
            arcX1 = arcX2 = arcY1 = arcY2 = 0.0f;
        }
    }
    // A mortar that cannot see the unit but can have its spot watched fires at the spot.
    if (unit && GetWeaponKind() == kMortarKind && !CanSeeUnit(unit, nullptr) &&
        CanObservePoint(unit->x, unit->y)) {
        px = unit->x;
        py = unit->y;
        unit = nullptr;
    }
    smokeFire = 0;
    bool inRange = false;
    if (!unit)
        inRange = (CanObservePoint(px, py) || IsArtillerySpotter()) &&
                  IsWithinWeaponRange(DistanceToGroundPoint(px, py), 0, 1.0f);
    else
        inRange = IsWithinWeaponRange(UnitDistance3D(*this, *unit), 0, 1.5f);
    if (!inRange) {
        ClearTarget(true, true);
        return false;
    }
    const bool restart = unit != target || !unit;
    keepTarget = 0;
    if ((!smoke && !IsArtillerySpotter()) || !unit) {
        target = unit;
        areaTarget = unit ? 0 : 1;
        if (!unit) {
            areaX = px;
            areaY = py;
        } else if (!unit->active) {
            keepTarget = 1;
        }
    } else {
        areaX = unit->x;
        areaY = unit->y;
        areaTarget = 1;
        target = nullptr;
    }
    if (areaTarget && IsActiveSpotter())
        spotterCallIdle = 0;
    smokeFire = smoke ? 1 : 0;
    orderedTarget = mode == 2 ? nullptr : target;
    if (restart) {
        ResetAim();
        // Given back the target it held when the turn began, the unit keeps the ranging it had
        // then. A point fired on is the same target only when it is the turn's own area point:
        // ranging on one spot is worth nothing on another.
        const bool sameArea =
            !areaTarget || (turnStartAreaTarget && areaX == turnStartAreaX && areaY == turnStartAreaY);
        aimCounter = (target == turnStartTarget && sameArea) ? turnStartAimCounter : 0;
    }
    if (hide && (target || areaTarget) && !IsActiveSpotter()) {
        IssueOrder(0.0f, 0.0f, 36, nullptr, false, false, false, true);
        gUnitPanelRedraw = true;
    }
    return true;
}

void Unit::ResetAim()
{
    if (!IsArtillerySpotter()) {
        if (aimTime != kNoAimTiming) {
            if (target && target->kind == kAircraft)
                aimTime = 0.5f;
            else if (aimHold == 0.0f)
                aimTime = GetAimTime(true, false);
        }
        return;
    }
    spotterCallActive = 0;
    // The spotter's aim spread comes from its own seed, so both machines agree on it. The shared
    // stream is put back as it was afterwards: re-seeding it from the clock here would make every
    // later draw of the battle differ between machines and between runs.
    const uint32_t saved = gRandom.State();
    SeedRandom(static_cast<uint32_t>(randomSeedWord));
    aimTime = GetAimTime(false, false);
    float spread = aimTime * 0.4f;
    if (spread > kSpotterAimSpreadCap)
        spread = kSpotterAimSpreadCap;
    aimTime = aimTime + RandomFloat(spread) - spread * 0.5f;
    if (areaTarget) {
        bool found = false;
        const bool saved92 = IsInBarrageArea(areaX, areaY, &found);
        // The fire task the spotter had at the turn's start (infantry keeps it).
        auto* spotterTeam = dynamic_cast<InfantryUnit*>(this);
        if (found && spotterTeam) {
            // The same point again: the task carries on where it stood.
            const float* task = spotterTeam->turnStartBarrage;
            areaX = task[0];
            areaY = task[1];
            aimTime = task[2];
            spotterTeam->spotterMarkX = task[3];
            spotterTeam->spotterMarkY = task[4];
            offMapFire = spotterTeam->turnStartBarrageFlags[0];
            spotterCallActive = spotterTeam->turnStartBarrageFlags[1];
        } else if (!found) {
            const bool friendNear = Battlefield::Current() && FindUnitNearPoint(areaX, areaY, side);
            if (!friendNear) {
                if (saved92) {
                    // Near the old point the guns need only adjusting from where they stood.
                    const float savedTime = spotterTeam ? spotterTeam->turnStartBarrage[2] : 0.0f;
                    const float quick = aimTime * 0.25f + savedTime;
                    if (quick < aimTime)
                        aimTime = quick;
                    // An aim error left from the old point is drawn again, mostly closer.
                    if (spotterTeam && (spotterTeam->turnStartBarrage[3] != 0.0f ||
                                        spotterTeam->turnStartBarrage[4] != 0.0f))
                        spotterTeam->SetAimError(true);
                }
            } else {
                aimTime *= 0.25f;
                if (aimTime > kSpotterAimSpreadCap)
                    aimTime = kSpotterAimSpreadCap;
            }
        }
    }
    gRandom.Seed(saved);
}

int32_t Unit::ChooseAmmunition(Unit* aimTarget, int32_t)
{
    const uint16_t* c = ammunition;
    if (aimTarget && aimTarget->IsArmored(0, 0) && !IsEmplaced(*aimTarget)) {
        if (c[2] != 0 && c[1] != 0) {
            const float d = UnitDistance3D(*this, *aimTarget);
            const int32_t w = GetWeaponIndex();
            const float p2 =
                ArmourPenetrationAtRange(false, d, w, 2, false, 280, 1.5f, nullptr, nullptr, nullptr);
            const float p1 =
                ArmourPenetrationAtRange(false, d, w, 1, false, 280, 1.0f, nullptr, nullptr, nullptr);
            return p2 <= p1 ? 1 : 2;
        }
        if (c[2])
            return 2;
        if (c[1])
            return 1;
        if (c[3])
            return 3;
    }
    if (c[0])
        return 0;
    if (c[3])
        return 3;
    if (c[4])
        return 4;
    if (c[1] && !areaTarget)
        return 1;
    if (c[2] && !areaTarget)
        return 2;
    return kNoRound;
}

void Unit::UseAmmo(int32_t index)
{
    if (index < 0 || index >= kAmmoTypes)
        return;
    if (ammunition[index] > 0) {
        --ammunition[index];
        if (ammunition[index] == 0 && IsArtillerySpotter()) {
            target = nullptr;
            areaTarget = 0;
            pendingChange = 1;
        }
    }
    if (ammunition[0] < 11 && !HasWeapon(0) && !IsArtillerySpotter())
        RollVoiceSound(15, 20 - ammunition[0], 0.5f, 5.0f);
    if (!HasAmmunition()) {
        aimHold = 0.0f;
        aimTime = 0.0f;
        spotterCallActive = 0;
        pendingChange = 1;
        return;
    }
    if ((kind == kInfantry && HasDirectFireWeapon(false)) || (kind == kVehicle && !crewOut && HasWeapon(0)))
        RollVoiceSound(13, 10, 0.5f, 3.0f);
}

bool Unit::MayHide()
{
    if (hide || IsCaptured())
        return false;
    if (IsArtillerySpotter() && areaTarget)
        return false;
    return waypointCount == 0 || !waypoints[waypointCount - 1].hide;
}

bool Unit::IsNearUnit(Unit* other)
{
    if (kind != kInfantry)
        return true;
    if (!other || other->kind == kVehicle)
        return false;
    const float limit = other->target == this ? 100.0f : 20.0f;
    return UnitDistance3D(*this, *other) <= limit;
}

void Unit::ChooseFigureAnimation(int32_t, int32_t* variant, int32_t* duration, int32_t* count)
{
    if (variant)
        *variant = 2;
    if (duration)
        *duration = 0;
    if (count)
        *count = 1;
}

void Unit::NearestEnemyScan(const Unit& candidate, float* best) const
{
    if (!candidate.active || candidate.side == side ||
        (candidate.kind != kInfantry && candidate.kind != kVehicle))
        return;
    const float dx = std::fabs(candidate.x - x);
    const float dy = std::fabs(candidate.y - y);
    if (dx >= *best || dy >= *best)
        return;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < *best)
        *best = d;
}

bool Unit::ReactionTimeElapsed()
{
    if (secondCountdown != 0.0f)
        return false;
    // Read as signed: a buttoned-up crew's clock may start below zero.
    int32_t clock = static_cast<int16_t>(reactionCountdown);
    if (clock % 40 == 0 && gBattle) {
        float best = 9e20f;
        ObjectList& units = gBattle->UnitList();
        // Only an enemy nearer than the reach below changes anything, so only the units that
        // near are scanned: the nearest of them is the nearest of all whenever it counts.
        static std::vector<int32_t> near;
        near.clear();
        FindUnitsNear(units, x, y, kReactionReach, near);
        for (const int32_t i : near)
            NearestEnemyScan(*static_cast<Unit*>(units.GetAt(i)), &best);
        // An enemy close by makes the unit react sooner.
        if (best < kReactionReach)
            clock = static_cast<int32_t>((1.0f - best * 0.005f) * 160.0f + static_cast<float>(clock));
    }
    // An emplaced vehicle stays where it was seen: there is nothing to wait for before laying on it.
    if (target && target->kind == kVehicle) {
        const auto* emplacement = dynamic_cast<const VehicleUnit*>(target);
        if (emplacement && emplacement->emplaced)
            return true;
    }
    bool far = false;
    if (target && (target->active || !keepTarget)) {
        const float dx = std::fabs(target->x - x);
        const float dy = std::fabs(target->y - y);
        far = dx > 60.0f || dy > 60.0f || std::sqrt(dx * dx + dy * dy) > 60.0f;
    }
    int32_t n = far ? 6 : 3;
    if (auto* vehicle = kind == kVehicle ? dynamic_cast<VehicleUnit*>(this) : nullptr) {
        if ((!HasWeapon(0) || vehicle->mainWeaponOut) && !vehicle->HasUsableGun(true))
            return false;
        const VehicleTypeRecord& type = vehicle->Type();
        // A crew in its vehicle answers as quickly as men on foot; out of it, a steady gun helps.
        if (!crewOut || type.vehicleClass == 6)
            n = far ? 7 : 3;
        else if (type.gunSteady == 0)
            n = far ? 11 : 9;
        else
            n = far ? 10 : 6;
        // Short-handed crews lay the gun more slowly.
        if (target && vehicle->ReadyCrew() < 3)
            n *= 2;
    } else if (kind == kInfantry) {
        const int32_t weapon = static_cast<int32_t>(gInfantryTypeTable.Row(typeIndex).weapon);
        if (weapon != kNoWeapon) {
            const uint32_t weaponKind = gWeaponTable.Row(weapon).kind;
            if (weaponKind == 4 || weaponKind == 5)
                n = far ? 12 : 6;
        }
    }
    return static_cast<float>((n + 2) * 40) <= static_cast<float>(clock);
}

bool Unit::ActOnUnitPosition(Unit* other)
{
    return other && CanBearOnPoint(other->x, other->y);
}

// Whether a unit may fire at what it engages now, how well it has its aim, and bearings from its
// facing.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/Unit.h"
#include "units/fire/FriendlyFire.h"

namespace {

constexpr int32_t kNoFriendlyCheckWeaponKind = 6;
constexpr uint32_t kAccurateInfantryFlag = 16;
constexpr int32_t kEmplacedClass = 6;

float Normalise(float degrees)
{
    while (degrees < 0.0f)
        degrees += 360.0f;
    while (degrees >= 360.0f)
        degrees -= 360.0f;
    return degrees;
}

float Fold(float bearing, bool fold)
{
    return fold && bearing > 180.0f ? 360.0f - bearing : bearing;
}

} // namespace

bool Unit::HoldsFire()
{
    return holdFire != 0;
}

void Unit::ToggleHoldFire()
{
    holdFire = holdFire || !(target || areaTarget) ? 0 : 1;
}

bool Unit::CanFireAtTarget(int32_t* ammunitionIndex)
{
    const int32_t round = ChooseAmmunition(target, 1);
    if (ammunitionIndex)
        *ammunitionIndex = round;
    if (round == kNoRound) {
        if (offMapFire) {
            offMapFire = 0;
            areaTarget = 0;
            gUnitPanelRedraw = true;
        }
        return false;
    }
    // Held fire is asked after the round is chosen, so a target the rounds cannot reach still
    // goes as it would.
    if (HoldsFire())
        return false;
    if (target) {
        if (!target->active && !keepTarget)
            return false;
        // A unit the enemy has not yet found may open fire: that is how an ambush begins.
        if (!active || !CanSeeUnit(target, nullptr))
            return false;
        const float dx = target->x - x;
        const float dy = target->y - y;
        const float dz = target->GetElevation() - GetElevation();
        if (!IsWithinWeaponRange(std::sqrt(dx * dx + dy * dy + dz * dz), 0, 1.0f) || target->IsCaptured())
            return false;
        if (IsFiringFromBuilding()) {
            const int32_t type = GetTerrainType();
            if (type >= 45 && type <= 50)
                return false;
        }
    } else {
        if (!areaTarget)
            return false;
        const bool reaches =
            IsArtillerySpotter() || (CanObservePoint(areaX, areaY) &&
                                     IsWithinWeaponRange(DistanceToGroundPoint(areaX, areaY), 0, 1.0f));
        if (!reaches) {
            if (waypointCount >= 2 || (waypointCount == 1 && waypoints[0].orderType != kHaltOrderType))
                AdvanceAim();
            else
                ClearTarget(false, false);
            return false;
        }
    }
    // Fire that falls among friends is held; armoured friends shrug it off. A kind might carry a
    // byte that overrides this check for a unit; no kind defines one, so every such unit checks.
    if (round == 0 && HasWeapon(0) && !IsArtillerySpotter() &&
        GetWeaponKind() != kNoFriendlyCheckWeaponKind) {
        float tx = 0.0f;
        float ty = 0.0f;
        if (GetTargetPosition(&tx, &ty, nullptr) && FriendNear(*this, tx, ty))
            return false;
    }
    return true;
}

float Unit::RelativeBearingTo(float px, float py, bool turret, bool fold)
{
    float from = facing;
    // A vehicle's turret turns on the hull; other units (and vehicles built for tests as plain
    // units) look along their facing.
    if (turret && kind == kVehicle)
        if (const auto* vehicle = dynamic_cast<const VehicleUnit*>(this))
            from += vehicle->turretAngle;
    return Fold(Normalise(HeadingDegrees(px - x, py - y) - from), fold);
}

float Unit::RelativeBearingToUnit(Unit* other, bool turret, bool fold)
{
    return other ? RelativeBearingTo(other->x, other->y, turret, fold) : 0.0f;
}

float Unit::RelativeBearingFromHere(float fromFacing, float px, float py, bool fold)
{
    // Kept with its sign this is the plain relative bearing, positive when the point lies to the
    // right of the given facing: a limited mount's right limit and the computer's reading of it
    // both take the sign so. The folded size is the same either way round.
    if (!fold)
        return RelativeBearing(fromFacing, x, y, px, py, false);
    return Fold(Normalise(HeadingDegrees(px - x, py - y) - fromFacing), true);
}

bool Unit::IsWithinBearing(float fromFacing, float limit, float px, float py)
{
    return RelativeBearingFromHere(fromFacing, px, py, true) <= limit;
}

int32_t Unit::GetAimLevel(Unit* aimTarget, int32_t shotKind)
{
    const int32_t p = aimCounter;
    int32_t level = p;
    if (speed != 0.0f) {
        level = 0;
    } else if (shotKind == 1 || shotKind == 9) {
        level = std::min(p, 1);
    } else if (kind == kInfantry && (gInfantryTypeTable.Row(typeIndex).flags & kAccurateInfantryFlag)) {
        level = 1;
    } else if (aimTarget && shotKind == 4 && aimTarget->speed != 0.0f) {
        level = std::fabs(aimTarget->speed) <= 0.1f ? std::min(p, 2) : std::min(p, 1);
    } else if (aimTarget && aimTarget->kind != kInfantry && std::fabs(aimTarget->speed) > 0.1f) {
        level = std::min(p, 2);
    } else if (aimTarget && aimTarget->speed != 0.0f) {
        level = std::min(p, 3);
    } else if (aimTarget && !aimTarget->active) {
        level = std::max(p, 2);
    }
    // Guns laid on ground that the defender registered before the battle hit at once.
    if (aimTarget && (shotKind == 2 || shotKind == 3 || shotKind == 4) && level < 4 && !observation &&
        aimTarget->IsInSetupZone())
        level = 4;
    if (level < 1 && kind == kVehicle &&
        gVehicleTypeTable.Row(typeIndex).vehicleClass == static_cast<uint32_t>(kEmplacedClass))
        level = 1;
    return level;
}

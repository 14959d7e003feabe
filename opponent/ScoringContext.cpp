#include "opponent/ScoringContext.h"

#include <algorithm>
#include <cmath>

#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

ScoringContext gScoring;

namespace {

constexpr uint32_t kNoLayingWeapon = 188;
// The order of men who move unseen and hold their fire.
constexpr uint32_t kSneakOrder = 2;

} // namespace

VehicleUnit* AsVehicle(Unit& unit)
{
    return dynamic_cast<VehicleUnit*>(&unit);
}

InfantryUnit* AsInfantry(Unit& unit)
{
    return dynamic_cast<InfantryUnit*>(&unit);
}

float UnitDistance3D(Unit& a, Unit& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.GetElevation() - b.GetElevation();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool SecondaryWeaponFlag(Unit& unit)
{
    const VehicleUnit* vehicle = AsVehicle(unit);
    return vehicle && vehicle->alternateWeapon != 0;
}

void SetSecondaryWeaponFlag(Unit& unit, bool on)
{
    if (VehicleUnit* vehicle = AsVehicle(unit))
        vehicle->alternateWeapon = on ? 1 : 0;
}

Unit* SecondTarget(Unit& unit)
{
    return unit.turnStartTarget;
}

uint32_t InfantryOrderState(Unit& unit)
{
    const InfantryUnit* infantry = AsInfantry(unit);
    return infantry ? infantry->orderType : 0;
}

bool IsHiddenUnit(Unit& unit, bool flag)
{
    if (unit.kind != Unit::kInfantry)
        return unit.hide != 0;
    // Men busy with an order are not lying low, whatever they were told.
    if (InfantryOrderState(unit) != 0)
        return false;
    return unit.hide != 0 || !flag;
}

bool HasPriorityOrder(Unit& unit)
{
    if (unit.kind != Unit::kInfantry)
        return false;
    return IsHiddenUnit(unit, true) || InfantryOrderState(unit) == kSneakOrder ||
           (unit.waypointCount > 0 && unit.waypoints[0].orderType == kSneakOrder);
}

bool SkipsTurnTime(Unit& unit)
{
    const InfantryUnit* infantry = AsInfantry(unit);
    return infantry && infantry->Type().weapon == kNoLayingWeapon;
}

bool IsAmmunitionLow(Unit& unit)
{
    return unit.kind == Unit::kInfantry && unit.ammunition[0] == 0 && !unit.HasWeapon(0) &&
           !unit.IsArtillerySpotter();
}

bool CanFireAtPoint(Unit& unit, Unit& other)
{
    return unit.KindHook104(other.x, other.y);
}

float UnitTurnRate(Unit& unit)
{
    if (unit.kind == Unit::kInfantry || unit.kind == Unit::kVehicle)
        return unit.KindHook146();
    return 0.0f;
}

float ShotCycleSeconds(Unit& unit)
{
    const float t = unit.GetFireRange(false, 1) + unit.KindHook153(false, true);
    // A unit that fires without pause still takes a step per shot.
    return std::max(t, 0.025f);
}

bool IsInMotion(Unit& unit)
{
    return unit.speed != 0.0f || (unit.heightAboveGround > 0.0f && unit.heightAboveGround < 1.0f);
}

bool HasMovementOrder(Unit& unit)
{
    return unit.waypointCount >= 2 ||
           (unit.waypointCount == 1 && unit.waypoints[0].orderType != Unit::kHaltOrderType);
}

#include "opponent/ScoringContext.h"

#include <algorithm>
#include <cmath>

#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

ScoringContext gScoring;

namespace {

constexpr uint32_t kNoLayingWeapon = 188;

} // namespace

VehicleUnit* AsVehicle(Unit& unit)
{
    return unit.AsVehicleUnit();
}

InfantryUnit* AsInfantry(Unit& unit)
{
    return unit.AsInfantryUnit();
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

bool IsHiddenUnit(Unit& unit, bool flag)
{
    // The kind answers: infantry hides only while it is not busy with an action of its own.
    return unit.IsIdleOrder(flag ? 1 : 0);
}

int32_t InfantryOrderState(Unit& unit)
{
    const InfantryUnit* infantry = AsInfantry(unit);
    return infantry ? static_cast<int32_t>(infantry->orderType) : 0;
}

bool HasPriorityOrder(Unit& unit)
{
    // The kind answers: infantry that hides, whose order state is 2, or that is already moving
    // along a first leg of order type 2. A team still standing on such a leg has not begun it.
    return unit.HasOrderType2();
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
    return unit.CanBearOnPoint(other.x, other.y);
}

float UnitTurnRate(Unit& unit)
{
    if (unit.kind == Unit::kInfantry || unit.kind == Unit::kVehicle)
        return unit.GetTurnRate();
    return 0.0f;
}

float ShotCycleSeconds(Unit& unit)
{
    const float t = unit.GetFireRange(false, 1) + unit.GetAimTime(false, true);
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

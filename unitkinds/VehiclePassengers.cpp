// The infantry a vehicle carries in its two passenger links: who may board, attaching and
// detaching riders, moving them with the vehicle, keeping them across snapshots, putting them
// down, and shedding them when the vehicle closes up.
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

namespace {

constexpr int32_t kLargestCarriedSize = 8;
constexpr int32_t kLargeTeam = 7;
constexpr float kBoardingReach = 5.0f;

// The passengers found while a boarding is tested.
Unit* gPassengerScratch[2] = {nullptr, nullptr};

bool IsLeaving(const Unit& unit)
{
    // A lone halt order does not count as leaving.
    return unit.waypointCount >= 2 ||
           (unit.waypointCount == 1 && unit.waypoints[0].orderType != Unit::kHaltOrderType);
}

int32_t SizeClassOf(const Unit& unit)
{
    const InfantryTypeRecord* type = gInfantryTypeTable.Find(unit.typeIndex);
    // A missing type row gives size 0, which passes each of the size limits in CanCarry.
    return type ? static_cast<int32_t>(type->sizeClass) : 0;
}

InfantryUnit* AsInfantry(Unit* unit)
{
    return unit && unit->kind == Unit::kInfantry ? dynamic_cast<InfantryUnit*>(unit) : nullptr;
}

} // namespace

void VehicleUnit::CarryAlong(Unit* passenger)
{
    if (!passenger)
        return;
    passenger->x = x;
    passenger->y = y;
    passenger->facing = facing;
}

void VehicleUnit::AddPassenger(Unit* unit)
{
    // Only the vehicle's side of the link is written; the rider's carrier is not touched here.
    // With both links taken nothing is stored, yet pendingChange is still written.
    if (!passengers[0])
        passengers[0] = unit;
    else if (!passengers[1])
        passengers[1] = unit;
    pendingChange = gBattle && gBattle->inSetup ? 0 : 1;
}

void VehicleUnit::RemovePassenger(Unit* unit)
{
    for (Unit*& link : passengers)
        if (link == unit)
            link = nullptr;
    // Set even if the unit was not aboard, and during setup too, unlike AddPassenger.
    pendingChange = 1;
}

// Answers two questions. With checkDistance the links are taken as they are, and the passenger
// must be within reach of a vehicle that is not moving off. Without it, riders about to leave free
// their places, and infantry whose carrier is already this vehicle take them.
bool VehicleUnit::CanCarry(Unit* passenger, int32_t checkDistance, int32_t largeOk)
{
    const VehicleTypeRecord& record = Type();
    if (!passenger || !active || !CanMoveNow())
        return false;
    if (passenger->kind != kInfantry || passenger->IsCaptured() || record.passengerCapacity == 0)
        return false;
    if (passenger->IsArtillerySpotter() && passenger->GetSpeedClass() < 3)
        return false;
    const int32_t size = SizeClassOf(*passenger);
    if (size > static_cast<int32_t>(record.passengerCapacity))
        return false;
    if (!largeOk && size > kLargestCarriedSize)
        return false;

    // The tests work on a copy, so dropping a leaving rider from the count leaves the vehicle's
    // own links alone.
    Unit*(&counted)[2] = gPassengerScratch;
    counted[0] = passengers[0];
    counted[1] = passengers[1];
    if (!checkDistance) {
        for (Unit*& rider : counted)
            if (rider && IsLeaving(*rider))
                rider = nullptr;
        if ((!counted[0] || !counted[1]) && gBattle) {
            ObjectList& units = gBattle->UnitList();
            for (int32_t i = 0; i < units.Count(); ++i) {
                InfantryUnit* infantry = AsInfantry(static_cast<Unit*>(units.GetAt(i)));
                if (!infantry || !infantry->active || infantry->carrier != this)
                    continue;
                // A rider the vehicle's own links already count is not counted twice, or a
                // vehicle with one rider aboard would seem full.
                if (infantry == counted[0] || infantry == counted[1])
                    continue;
                if (!counted[0])
                    counted[0] = infantry;
                else if (!counted[1])
                    counted[1] = infantry;
            }
        }
    }

    const int32_t men = passenger->GetRemainingMen();
    const bool twoPlaces = record.passengerPlaces >= 2;
    const int32_t aboard = (counted[0] ? 1 : 0) + (counted[1] ? 1 : 0);
    if (men < kLargeTeam) {
        if (!twoPlaces && aboard > 0)
            return false;
        if (twoPlaces) {
            if (aboard == 2)
                return false;
            // With four men asking, a rider team of seven blocks boarding, but the head count
            // would let two men join it. Two teams both above size 3 cannot share either.
            for (Unit* rider : counted) {
                if (!rider)
                    continue;
                if (men > 2 && rider->GetRemainingMen() > 6)
                    return false;
                if (size > 3 && SizeClassOf(*rider) > 3)
                    return false;
            }
        }
    } else {
        // Seven men or more need a vehicle with two places and at most one rider team aboard, of
        // no more than two men.
        if (!twoPlaces || aboard == 2)
            return false;
        for (Unit* rider : counted)
            if (rider && rider->GetRemainingMen() > 2)
                return false;
    }

    if (!checkDistance)
        return true;
    // An order whose delay has run out means the vehicle is driving off; while commandDelay is
    // still above 0 boarding is allowed.
    if (waypointCount > 0 && commandDelay <= 0.0f)
        return false;
    const float dx = passenger->x - x;
    const float dy = passenger->y - y;
    const float dz = passenger->GetElevation() - GetElevation();
    // Height counts: offsets of 3 and 4 metres on level ground give exactly 5 and pass, and any
    // difference in elevation then fails.
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= kBoardingReach;
}

void VehicleUnit::MovePassengers()
{
    for (Unit* rider : passengers) {
        InfantryUnit* infantry = AsInfantry(rider);
        // A linked unit whose carrier is not this vehicle just has its position and facing copied.
        if (infantry && infantry->carrier == this)
            infantry->FollowCarrier(false);
        else
            CarryAlong(rider);
    }
}

void VehicleUnit::SaveTransportLinks(BattleEvent* record)
{
    if (!record)
        return;
    record->snapshot.linkedUnit = headquarters;
    record->snapshot.links[0] = passengers[0];
    record->snapshot.links[1] = passengers[1];
}

void VehicleUnit::RestoreTransportLinks(BattleEvent* record)
{
    if (!record)
        return;
    // Only the vehicle's pointers come back; each rider's carrier is not set here.
    headquarters = record->snapshot.linkedUnit;
    passengers[0] = record->snapshot.links[0];
    passengers[1] = record->snapshot.links[1];
}

void VehicleUnit::RemoveFromBattle()
{
    for (Unit*& rider : passengers) {
        if (!rider)
            continue;
        Unit* leaving = rider;
        // Both ends of the link are cut before the rider's own removal runs, and the riders go
        // before the vehicle.
        if (InfantryUnit* infantry = AsInfantry(leaving))
            infantry->carrier = nullptr;
        leaving->x = x;
        leaving->y = y;
        rider = nullptr;
        leaving->RemoveFromBattle();
    }
    Unit::RemoveFromBattle();
}

void VehicleUnit::ToggleClosedUp()
{
    if (!IsArmored(0, 1) || !HasFiringWeapon(false, true))
        return;
    haltToggle = haltToggle ? 0 : 1;
    // Opening up again ends here: riders shed earlier are not taken back.
    if (!haltToggle)
        return;
    // Riders on an armoured hull have no room once it closes up: they stay where they stand.
    for (Unit*& rider : passengers) {
        if (!rider)
            continue;
        if (InfantryUnit* infantry = AsInfantry(rider))
            infantry->carrier = nullptr;
        rider = nullptr;
    }
}

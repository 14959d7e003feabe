/*
 * Keeps a group of units waiting off the map, stores it in the game-state stream and brings it
 * into play once its turn and its chance allow. TryArrive decides whether the group comes now; in
 * an operation it hands the units over as they are, in a battle it first seats infantry in
 * carriers and then places everyone at the group's point. Until then the group holds the units in
 * its list; on arrival the list is emptied without deleting them.
 */
#include "battle/UnitGroup.h"

#include <algorithm>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "battle/Scenario.h"
#include "framework/FileStream.h"
#include "framework/Random.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {
// A formation number of 0 sorts after every real one.
constexpr uint32_t kNoFormation = 99;
// The armour coverage of a vehicle open above.
constexpr int32_t kOpenAbove = 2;

// A closed armoured fighting vehicle that a computer group keeps for fighting rather than for
// carrying: armoured, not built to carry men under armour, and roofed at least in part.
bool KeptForFighting(Unit& vehicle)
{
    if (!vehicle.IsArmored(0, 0))
        return false;
    const VehicleTypeRecord* type = vehicle.VehicleType();
    if (type && type->passengerProtected)
        return false;
    auto* kindVehicle = dynamic_cast<VehicleUnit*>(&vehicle);
    // A vehicle that is not a VehicleUnit has no coverage to ask for and counts as roofed, so it
    // is kept.
    return !kindVehicle || kindVehicle->GetArmorCoverage(0) != kOpenAbove;
}

// Without a type record the capacity is 0, which keeps the vehicle out of TryArrive's carriers.
uint32_t TransportCapacity(const Unit& vehicle)
{
    const VehicleTypeRecord* type = vehicle.VehicleType();
    return type ? type->passengerCapacity : 0;
}

int32_t CarrierOrderByte(const Unit& vehicle)
{
    const VehicleTypeRecord* type = vehicle.VehicleType();
    return type ? type->passengerPlaces : 0;
}

uint32_t InfantrySize(const Unit& unit)
{
    return gInfantryTypeTable.Row(unit.typeIndex).sizeClass;
}

uint32_t FormationKey(const Unit& unit)
{
    const uint32_t number = unit.GetFormationNumber();
    return number == 0 ? kNoFormation : number;
}
} // namespace

UnitGroup::UnitGroup()
{
    units_.Initialize();
}

UnitGroup::~UnitGroup() = default;

void UnitGroup::Write(FileStream& stream)
{
    stream.WriteUInt32(static_cast<uint32_t>(arrivalTurn));
    stream.WriteFloat32(chance);
    stream.WriteFloat32(x);
    stream.WriteFloat32(y);
    units_.Write(stream);
    // Length of an extension that Read skips; 0 means that nothing follows.
    stream.WriteUInt8(0);
}

void UnitGroup::Read(FileStream& stream)
{
    // Units from an earlier read go first, or the new ones would be added behind them.
    ClearUnits();
    arrivalTurn = static_cast<int32_t>(stream.ReadUInt32());
    chance = stream.ReadFloat32();
    x = stream.ReadFloat32();
    y = stream.ReadFloat32();
    // The stream's error is already set here, and the units read so far stay in the group.
    if (!Scenario::ReadUnitList(stream, units_))
        return;
    if (units_.Count() > Scenario::kMaxUnitsPerGroup) {
        stream.SetError();
        return;
    }
    const uint8_t extension = stream.ReadUInt8();
    // A length of 4 with 3 bytes left is an error, not a skip past the end.
    if (extension > stream.GetRemaining())
        stream.SetError();
    else
        stream.Skip(extension);
}

void UnitGroup::ClearUnits()
{
    units_.RemoveAll(true);
}

void UnitGroup::ReleaseUnitData()
{
    for (int i = 0; i < units_.Count(); ++i)
        static_cast<Unit*>(units_.GetAt(i))->ReleaseHandles();
}

bool UnitGroup::TryArrive()
{
    const Scenario* scenario =
        gOperation ? static_cast<Scenario*>(gOperation) : static_cast<Scenario*>(gBattle);
    // The draw comes last, so a group whose turn has not come uses up no random number. From its
    // turn on, each call draws afresh: with a chance of 0.25, a draw of 0.3 leaves it waiting. An
    // arrival turn of 0 or less never comes.
    if (!scenario || arrivalTurn <= 0 || scenario->currentTurn < arrivalTurn || RandomUnit() > chance)
        return false;
    // An empty group counts as arrived; members.front() below needs at least one unit.
    if (units_.Count() == 0)
        return true;

    std::vector<Unit*> members;
    for (int i = 0; i < units_.Count(); ++i)
        members.push_back(static_cast<Unit*>(units_.GetAt(i)));
    const bool computerGroup = gBattleShell->HumanPlayers() == 1 &&
                               SideNumberOf(members.front()->side) != SideNumber(gBattleShell->LocalSide());

    if (gOperation) {
        gOperation->TakeArrivingUnits(members);
        units_.RemoveAll(false);
        return true;
    }

    std::vector<Unit*> infantry;
    std::vector<Unit*> carriers;
    // Walked backwards, and the sorts below are stable, so of two equal units the later in the
    // group comes first.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        Unit* unit = *it;
        if (unit->kind == Unit::kInfantry) {
            infantry.push_back(unit);
        } else if (unit->kind == Unit::kVehicle && TransportCapacity(*unit) > 0 &&
                   !(computerGroup && KeptForFighting(*unit))) {
            carriers.push_back(unit);
        }
    }
    if (!infantry.empty() && !carriers.empty()) {
        // Capacity outranks armour: an unarmoured carrier for 10 comes before an armoured one for
        // 6.
        std::stable_sort(carriers.begin(), carriers.end(), [](Unit* a, Unit* b) {
            if (TransportCapacity(*a) != TransportCapacity(*b))
                return TransportCapacity(*a) > TransportCapacity(*b);
            const bool armouredA = a->IsArmored(0, 0);
            const bool armouredB = b->IsArmored(0, 0);
            if (armouredA != armouredB)
                return armouredA;
            return CarrierOrderByte(*a) < CarrierOrderByte(*b);
        });
        // The lowest speed class gets the first choice of seats, then the larger size class, then
        // the lower formation number.
        std::stable_sort(infantry.begin(), infantry.end(), [](Unit* a, Unit* b) {
            const int32_t classA = a->GetSpeedClass();
            const int32_t classB = b->GetSpeedClass();
            if (classA != classB)
                return classA < classB;
            if (InfantrySize(*a) != InfantrySize(*b))
                return InfantrySize(*a) > InfantrySize(*b);
            return FormationKey(*a) < FormationKey(*b);
        });
        // Each carrier is offered all infantry still on foot before the next one is tried; a
        // seated unit leaves the list, so it boards only once.
        for (Unit* carrier : carriers) {
            for (auto it = infantry.begin(); it != infantry.end();) {
                Unit* unit = *it;
                const bool refused = computerGroup && unit->GetSpeedClass() >= 4 && KeptForFighting(*carrier);
                if (!refused && carrier->CanCarry(unit, 0, 1)) {
                    gBattle->BoardCarrier(carrier, unit);
                    it = infantry.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    // Called while the members are still in group order and not yet added to the battle.
    gBattleShell->ComputerTakesArrivals(members);
    // Vehicles first so that their passengers can follow them; the rest keep the group's order.
    std::stable_partition(members.begin(), members.end(),
                          [](Unit* unit) { return unit->kind == Unit::kVehicle; });
    // Seated passengers are added too, at the same point as their carriers.
    for (Unit* unit : members)
        gBattle->AddUnit(unit, x, y);
    units_.RemoveAll(false);
    return true;
}

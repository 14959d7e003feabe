// Which order commands the orders menu offers for a unit.
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/weapons/WeaponRounds.h"

namespace {
// A waypoint of this order type fires from the waypoint before it: nothing may be changed there.
constexpr int32_t kShootOrderType = 14;
// Vehicles of this class are towed loads: they move only with a tractor.
constexpr uint32_t kTowedClass = 5;
// The round kind of smoke shells.
constexpr int32_t kSmokeRoundKind = 5;
// Terrain types of building floors that order 33 may enter.
constexpr int32_t kBuildingFloorA = 46;
constexpr int32_t kBuildingFloorB = 49;

// How many waypoints an order of the row allows; the row's order code doubles as the limit.
int32_t OrderRowLimit(int32_t row)
{
    return static_cast<int32_t>(gOrderTypeTable.Row(row).orderCode);
}

bool IsTowedLoad(const Unit& unit)
{
    const VehicleTypeRecord* type = unit.VehicleType();
    return type && type->vehicleClass == kTowedClass;
}

bool IsSideSettingUp(const Unit& unit)
{
    return gBattle && gBattle->sideSetup[SideNumberOf(unit.side)] != 0;
}

// A rider marked in a group together with the vehicle that carries it.
bool RidesWithMarkedCarrier(const Unit& rider)
{
    if (!gBattle || !gBattle->groupSelection)
        return false;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<const Unit*>(units.GetAt(i));
        if ((unit->passengers[0] == &rider || unit->passengers[1] == &rider) &&
            gBattle->IsMarkedSelected(unit))
            return true;
    }
    return false;
}
// An observer calls smoke only from a battery that carries smoke rounds at the battle's date: the
// heavy batteries (15 cm, 155 mm, 5.5 inch) have none, and their call would fire the shell where
// smoke was asked for.
bool BatteryHasSmoke(const Unit& spotter)
{
    const InfantryTypeRecord* type =
        spotter.kind == Unit::kInfantry ? gInfantryTypeTable.Find(spotter.typeIndex) : nullptr;
    return type && FindWeaponRound(2, static_cast<int32_t>(type->weapon), kSmokeRoundKind, nullptr) != 0;
}
} // namespace

bool Unit::HasBlockingOrder() const
{
    if (gBattle && gBattle->computing)
        return true;
    return waypointCount > 0 && gOrderTypeTable.Row(waypoints[waypointCount - 1].orderType).locked != 0;
}

bool Unit::IsCommandAllowed(int32_t code)
{
    if (gBattle) {
        const int32_t picked = gBattle->selectedIndex;
        if (picked >= 0 && picked < waypointCount - 1 && waypoints[picked].orderType == kShootOrderType)
            return false;
    }
    const bool started = gBattle && gBattle->IsStarted();
    const bool fighting = kind == kInfantry || kind == kVehicle;
    if (!started && kind == kVehicle && IsTowedLoad(*this) && !passengers[0] && !passengers[1])
        return code == 48;

    const bool blocked = HasBlockingOrder();
    const bool carried = IsPassenger(false);
    const bool onFoot = kind == kInfantry;
    const bool handles = fighting && IsPresent() && !carried;
    // Infantry riding a carrier takes no orders of its own but the moves below; its formation
    // link (its superior) does not hold it back.
    const bool loose = !(onFoot && carried);

    if (code >= 20 && code <= 33) {
        if (kind == kVehicle) {
            const bool drives = CanMoveAtAll() && !IsTowedLoad(*this) && !blocked;
            switch (code) {
            case 20:
            case 25:
                return drives;
            case 21:
                return drives && stress == 0.0f;
            case 26:
                return CanMoveAtAll() && !blocked;
            case 27: {
                if (!CanMoveAtAll() || blocked || !HasWeapon(0) || !HasAmmunition())
                    return false;
                const VehicleTypeRecord* type = VehicleType();
                return !(type && type->leftTraverse < 0) || GetWeaponKind() == 4;
            }
            case 28:
                return IsArmored(1, 0) && CanMoveNow();
            case 29:
                return drives && HasWeapon(0) && !kindOrderFlag && HasAmmunition() && GetWeaponKind() != 6;
            default:
                return false;
            }
        }
        if (!onFoot || (code >= 25 && code <= 29))
            return false;
        // A squad riding a vehicle may be sent on foot to a point (Move, Hunt, Fast): without it a
        // player's riders could never get down in play. The rider itself still decides each step
        // whether to get down for its first waypoint (at once beside a standing vehicle; a driving
        // one it leaves only for a point off its way) and rides on otherwise. Assault, Crawl, Advance, Sneak,
        // Withdraw and the sewer stay with men on the ground: the computer asks for those when it picks
        // orders for its riders and for men reacting to fire, and what it gives them must stay as it is.
        // Marked in a group with its vehicle, the rider rides along: the group's move is the
        // vehicle's, and a move of its own would take it off at once.
        if (!loose && ((code != 20 && code != 21 && code != 31) || RidesWithMarkedCarrier(*this)))
            return false;
        if (!CanMoveNow() || blocked || RemainingWaypointsFor(code) == 0)
            return false;
        if (code != 20 && IsCaptured())
            return false;
        const int32_t level = GetQualityLevel();
        const bool commanded = IsInCommand() ? level >= 1 : level >= 2;
        switch (code) {
        case 20:
        case 21:
            return true;
        case 22:
        case 23:
        case 24: {
            static constexpr int32_t kLimitRow[3] = {5, 7, 6};
            if (GetSpeedClass() != 4 || waypointCount >= OrderRowLimit(kLimitRow[code - 22]) || !commanded ||
                HasWeapon(0))
                return false;
            if (code == 23)
                return !kindOrderFlag && OrderGate();
            if (code == 24)
                return GetNationCode() == 5;
            return true;
        }
        case 30:
            return GetSpeedClass() > 1;
        case 31:
            return GetSpeedClass() > 1 && waypointCount < OrderRowLimit(8);
        case 32:
            return OrderGate();
        case 33: {
            const bool led = (IsInCommand() && level > 1) || level > 2;
            const int32_t ground = GetTerrainType();
            return GetSpeedClass() == 4 && led && !HasWeapon(0) && !kindOrderFlag && OrderGate() &&
                   IsSideSettingUp(*this) && heightAboveGround == 0.0f &&
                   (ground == kBuildingFloorA || ground == kBuildingFloorB);
        }
        default:
            return false;
        }
    }

    // Riflemen and machine gunners count: a squad's small arms fire at points and watch arcs.
    const bool armed = HasFiringWeapon(false, false) || HasWeapon(0) || IsArtillerySpotter() ||
                       (onFoot && GetWeapon(nullptr, nullptr, 0) > 0);
    const bool aiming = target != nullptr || areaTarget != 0;
    switch (code) {
    case 34:
        return fighting && waypointCount > 0 && !blocked;
    case 35:
        return handles && onFoot && loose && waypointCount > 0 && !blocked;
    case 36:
    case 55:
    case 56:
        return handles && !IsCaptured();
    case 37:
        return handles && loose && !blocked && RemainingWaypointsFor(code) != 0;
    case 38:
    case 40:
        return handles && armed && !IsCaptured();
    case 44:
        return handles && HasWeapon(0) && HasAmmunition() && !IsCaptured() &&
               (!IsArtillerySpotter() || BatteryHasSmoke(*this));
    case 39:
        // Offered while held too, so a unit whose target is gone can be told to fight again.
        return handles && (aiming || holdFire);
    case 41:
    case 43:
        return handles && aiming;
    case 42:
        return handles && (turnStartTarget || turnStartAreaTarget) &&
               (target != turnStartTarget || areaTarget != turnStartAreaTarget);
    case 45:
        return handles && armed && !IsCaptured();
    case 46:
        return handles && HasWeapon(0) && !IsCaptured();
    case 47:
        return coverArcSet != 0;
    case 48:
        return handles;
    case 49:
        // The hatches, offered only where the toggle acts: a vehicle with a crew position open to
        // the air (a lorry and a pillbox have none), and not a crew too short of men to open up
        // again. An open-topped carrier with a ring mount closes up by its men ducking below the
        // sides.
        return kind == kVehicle && IsPresent() && !IsCaptured() && GetRemainingMen() > 0 &&
               CanUseTopWeapon(nullptr);
    case 50:
        // The squad's own test (its type splits, it is whole enough and not split already): a half
        // split again would leave its partner linked to a unit that no longer answers to it.
        return handles && onFoot && loose && IsSquad() && GetRemainingMen() >= 2 && !IsCaptured() &&
               CanSplit();
    default:
        break;
    }

    // The set-up orders: only before the battle starts.
    if (code < 57 || code > 63 || started || !IsPresent())
        return false;
    // Zone 7: the unit must stay where the scenario put it.
    const bool placeable = handles && setupZone != 7;
    switch (code) {
    case 57:
        // A squad riding a carrier may be moved too: put down on the ground it gets off there.
        return fighting && IsPresent() && setupZone != 7;
    case 58:
        return placeable && onFoot && !carried;
    case 60:
        // Leaving the carrier it was loaded into: only a unit that rides one.
        return fighting && IsPresent() && setupZone != 7 && onFoot && carried;
    case 59:
        return handles;
    case 61:
        return handles && (onFoot || IsArmored(0, 0));
    case 62:
        return fighting;
    case 63:
        return true;
    default:
        return false;
    }
}

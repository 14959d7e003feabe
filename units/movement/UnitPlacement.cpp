#include <cmath>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Geometry.h"
#include "units/Unit.h"
#include "units/orders/FloorQuestion.h"

uint8_t gUnitChanged = 0;
uint8_t gMoveBlocked = 0;

namespace {

bool IsFloorBuilding(int32_t type)
{
    return type == 46 || type == 48 || type == 49;
}

bool InsideMap(const Battlefield& map, float px, float py)
{
    return px >= 0.0f && py >= 0.0f && px < map.WidthMetres() && py < map.HeightMetres();
}

bool Quiet()
{
    return gBattle && gBattle->quiet;
}

void BeepUnlessQuiet()
{
    if (!Quiet() && gApplication)
        gApplication->Beep();
}

} // namespace

bool Unit::CanEnter(float px, float py, int32_t flags)
{
    const float oldX = x, oldY = y;
    x = px;
    y = py;
    moveTestGuard = 0;
    const bool ok = GetMoveSpeed(nullptr) != 0.0f;
    x = oldX;
    y = oldY;
    moveTestGuard = 1;
    const Battlefield* map = Battlefield::Current();
    if (ok && flags && map && map->TestCellEffect(px, py, nullptr))
        return false;
    if (!ok)
        return false;
    if (!gOperation || !gBattle || !map)
        return true;
    if (px >= 0.0f && px < map->WidthMetres() && py >= 0.0f && py < map->HeightMetres())
        return true;
    // Only the attacker is held, and only at the edge it advances towards.
    if (!gOperation->Attacks(SideNumberOf(side)))
        return true;
    switch (gOperation->advanceDirection) {
    case 0:
        return !(px > map->WidthMetres());
    case 1:
        return !(py < 0.0f);
    case 2:
        return !(px < 0.0f);
    case 3:
        return !(py > map->HeightMetres());
    default:
        return true;
    }
}

bool Unit::MayDeployAt(float px, float py, Unit* carrier)
{
    if (kind == kInfantry && carrier)
        return CanBePlacedAt(carrier->x, carrier->y);
    const Battlefield* map = Battlefield::Current();
    bool ok = CanEnter(px, py, 1) && map && InsideMap(*map, px, py);
    ok = ok && CanBePlacedAt(px, py);
    if (ok && FindCrowdingUnit(px, py, 0.0f, nullptr)) {
        // The ground is taken: only an unarmed unit may go upstairs, and only when that is free.
        ok = IsFloorBuilding(map->TerrainAt(px, py)) && IsUnarmed() && !Quiet() &&
             !FindCrowdingUnit(px, py, 1.0f, nullptr);
    }
    // A vehicle takes its passengers with it: each must be allowed to stand where it goes.
    if (ok && kind == kVehicle) {
        for (Unit* rider : passengers)
            ok = ok && (!rider || rider->CanBePlacedAt(px, py));
    }
    return ok;
}

uint8_t Unit::RepositionTo(float px, float py, bool move, Unit* carrier, bool skipTest)
{
    if (!move) {
        const float oldFacing = facing;
        facing = HeadingDegrees(px - x, py - y);
        if (!CanEnter(x, y, 1)) {
            facing = oldFacing;
            BeepUnlessQuiet();
        }
        MovePassengers();
        return 1;
    }
    if (!skipTest) {
        // Men let go on the ground off the vehicle they ride are judged as the men on foot they
        // will be there: ground that another squad holds is taken for them too.
        auto* alighting = kind == kInfantry && !carrier ? dynamic_cast<InfantryUnit*>(this) : nullptr;
        Unit* const seat = alighting ? alighting->carrier : nullptr;
        if (alighting)
            alighting->carrier = nullptr;
        const bool allowed = MayDeployAt(px, py, carrier);
        if (alighting)
            alighting->carrier = seat;
        if (!allowed) {
            BeepUnlessQuiet();
            return 0;
        }
    }
    // Men moved off the vehicle they ride, onto the ground or onto another vehicle, get off it
    // first and free their seat: in the set-up the dismount decision always lets them off, at once
    // and without delay to the vehicle.
    if (auto* rider = kind == kInfantry ? dynamic_cast<InfantryUnit*>(this) : nullptr;
        rider && rider->carrier && rider->carrier != carrier)
        rider->DecideDismount();
    const Battlefield* map = Battlefield::Current();
    if (!carrier || kind != kInfantry) {
        if (kind == kInfantry)
            LeaveFloor();
        x = px;
        y = py;
        if (map && IsFloorBuilding(map->TerrainAt(px, py)) && IsUnarmed() && !Quiet()) {
            // Upstairs when the ground floor is taken, downstairs when only the upper floor is;
            // with both free the player chooses.
            if (FindCrowdingUnit(px, py, 0.0f, nullptr))
                heightAboveGround = 1.0f;
            else if (FindCrowdingUnit(px, py, 1.0f, nullptr))
                heightAboveGround = 0.0f;
            else
                FloorQuestion::Ask(this);
        }
    } else {
        // Placed onto a carrier: the men board it where it stands.
        LeaveFloor();
        auto* infantry = dynamic_cast<InfantryUnit*>(this);
        if (infantry)
            infantry->boardingVehicle = carrier;
        x = carrier->x;
        y = carrier->y;
        // When the men cannot get on now (the vehicle is full, or they are broken), they stand at
        // the vehicle still bound to board it, as when ordered to board in play.
        BoardVehicle();
    }
    MovePassengers();
    if (gBattle)
        gBattle->UpdateAllUnits();
    if (auto* vehicle = kind == kVehicle ? dynamic_cast<VehicleUnit*>(this) : nullptr)
        vehicle->placedByDrag = 0;
    return 1;
}

void Unit::SettleHeightAboveGround()
{
    const Battlefield* map = Battlefield::Current();
    if (heightAboveGround == 0.0f || !map)
        return;
    const int32_t type = map->TerrainAt(x, y);
    if (type >= 51 && type <= 54) {
        if (heightAboveGround > 0.0f)
            heightAboveGround = 0.0f;
    } else if (heightAboveGround < 0.0f || !IsFloorBuilding(type)) {
        heightAboveGround = 0.0f;
    }
}

void Unit::BailOut()
{
    if (GetSpeedClass() < 2) {
        bailedOut = 1;
        CreateCrewTeam(true, true);
        gUnitChanged = 1;
        return;
    }
    constexpr float kDegrees = 0.017453292519943295f;
    for (float r = 10.0f; r <= 2000.0f; r += 10.0f) {
        const float a = RandomFloat(360.0f) * kDegrees;
        const float px = x + r * std::cos(a);
        const float py = y + r * std::sin(a);
        if (!CanEnter(px, py, 1))
            continue;
        hide = 0;
        waypointCount = 0;
        commandDelay = 0.0f;
        IssueOrder(px, py, kind == kVehicle || GetSpeedClass() != 4 ? 20 : 31, nullptr, true, false, false,
                   false);
        return;
    }
}

// Infantry and its carriers: walking to the vehicle to board, climbing aboard, riding along with
// it, deciding when to get off and where the men land, and where the riders sit when drawn.
#include "unitkinds/InfantryBoarding.h"

#include <cmath>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

namespace {

constexpr float kRadians = 0.0174533f;
// A load without an engine moves only with its crew aboard: its riders stay on.
constexpr uint32_t kTowedLoadClass = 5;
constexpr int32_t kWaterTerrain = 37;
constexpr int32_t kFastFoot = 4;
// An enemy vehicle is looked for again every this many steps.
constexpr int32_t kEnemyVehicleCheckSteps = 20;
constexpr float kEnemyVehicleGiveUp = 50.0f;
constexpr float kEnemyVehicleReached = 10.0f;
// Men close enough to a still, level vehicle to climb on.
constexpr float kClimbReach = 10.0f;
constexpr int32_t kPlainMoveCode = 20;
constexpr int32_t kScatterTries = 10;
constexpr float kScatterMinimum = 5.0f;
constexpr float kScatterSpread = 5.0f;
// Voice calls: climbing aboard, and getting off.
constexpr int32_t kBoardCall = 36;
constexpr int32_t kDismountCall = 37;
// Figures in a carrier are drawn a little smaller, and model units become metres.
constexpr float kCarriedScale = 0.9f;
constexpr float kFigureUnitsToMetres = 0.01299015f;

bool InSetup()
{
    return gBattle && gBattle->inSetup;
}

bool IsClimbing(float heightLevel)
{
    return heightLevel > 0.0f && heightLevel < 1.0f;
}

bool InsideMap(float px, float py)
{
    const Battlefield* map = Battlefield::Current();
    return map && px >= 0.0f && py >= 0.0f && px < map->WidthMetres() && py < map->HeightMetres();
}

float GroundAt(float px, float py)
{
    const Battlefield* map = Battlefield::Current();
    return map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f;
}

uint32_t VehicleClassOf(const Unit& vehicle)
{
    const VehicleTypeRecord* type = vehicle.VehicleType();
    return type ? type->vehicleClass : 0;
}

// The side byte is non-zero for side 0.
bool SameSide(const Unit& a, const Unit& b)
{
    return (a.side.IsAxis()) == (b.side.IsAxis());
}

void SetSingleWaypoint(Unit& unit, float px, float py, int32_t orderType)
{
    Waypoint& w = unit.waypoints[0];
    w = Waypoint{};
    w.x = px;
    w.y = py;
    w.height = GroundAt(px, py);
    w.orderType = orderType;
    unit.waypointCount = 1;
}

} // namespace

bool HasMoveOrder(const Unit& unit)
{
    return unit.waypointCount >= 2 ||
           (unit.waypointCount == 1 && unit.waypoints[0].orderType != Unit::kHaltOrderType);
}

bool InfantryUnit::FollowCarrier(bool decide)
{
    if (!carrier)
        return false;
    x = carrier->x;
    y = carrier->y;
    heightAboveGround = carrier->heightAboveGround;
    facing = carrier->facing;
    if (FacesRearWhenCarried()) {
        facing += 180.0f;
        if (facing >= 360.0f)
            facing -= 360.0f;
    }
    if (gBattle && !gBattle->inSetup)
        onSkis = 0;
    if (decide)
        DecideDismount();
    return true;
}

bool InfantryUnit::RouteToBoardingVehicle()
{
    Unit* vehicle = boardingVehicle;
    if (!vehicle || !SameSide(*this, *vehicle))
        return false;
    if (!vehicle->active || !vehicle->CanMoveNow()) {
        boardingVehicle = nullptr;
        waypointCount = 0;
        return false;
    }
    if (waypointCount == 0 || waypoints[0].x != vehicle->x || waypoints[0].y != vehicle->y)
        SetSingleWaypoint(*this, vehicle->x, vehicle->y, GetBoardingOrderType());
    if (vehicle->speed == 0.0f && !IsClimbing(vehicle->heightAboveGround)) {
        const float dx = vehicle->x - x;
        const float dy = vehicle->y - y;
        const float dz = vehicle->GetElevation() - GetElevation();
        if (!vehicle->turning || std::sqrt(dx * dx + dy * dy + dz * dz) > kClimbReach)
            return false;
    }
    if (VehicleClassOf(*vehicle) == kTowedLoadClass)
        return false;
    return true;
}

bool InfantryUnit::BoardVehicle()
{
    Unit* vehicle = boardingVehicle;
    if (!vehicle)
        return false;
    if (SameSide(*this, *vehicle)) {
        if (!vehicle->CanCarry(this, 1, 0) || GetMoraleState() >= 6)
            return false;
        heightAboveGround = 0.0f;
        waypointCount = 0;
        speed = 0.0f;
        turnSpeed = 0.0f;
        hide = 0;
        orderType = 1;
        carrier = vehicle;
        boardingVehicle = nullptr;
        FollowCarrier(false);
        if (auto* carrierVehicle = dynamic_cast<VehicleUnit*>(vehicle))
            carrierVehicle->AddPassenger(this);
        if (vehicle->IsArmored(0, 0) && gBattle) {
            // Behind armour the men are no longer a target of their own.
            ObjectList& units = gBattle->UnitList();
            for (int32_t i = 0; i < units.Count(); ++i) {
                auto* other = static_cast<Unit*>(units.GetAt(i));
                if (other->target == this) {
                    other->ClearTarget(false, true);
                    other->pendingChange = 1;
                }
            }
        }
        RollVoiceSound(kBoardCall, 75, 0.0f, 0.0f);
        gUnitPanelRedraw = true;
        return true;
    }

    // An enemy vehicle: close on it while it is still there and within reach.
    if (!vehicle->active) {
        waypointCount = 0;
        boardingVehicle = nullptr;
        return false;
    }
    if (gBattle && gBattle->stepClock % kEnemyVehicleCheckSteps == 0) {
        float ax = vehicle->x;
        float ay = vehicle->y;
        float ah = 0.0f;
        vehicle->GetApparentPositionFor(side.IsAxis(), &ax, &ay, &ah);
        const float d = std::hypot(ax - x, ay - y);
        if (d > kEnemyVehicleGiveUp) {
            waypointCount = 0;
            boardingVehicle = nullptr;
        } else if (d > kEnemyVehicleReached) {
            const int32_t order = waypointCount > 0 ? waypoints[0].orderType : GetBoardingOrderType();
            SetSingleWaypoint(*this, ax, ay, order);
        } else {
            waypointCount = 0;
        }
    }
    return false;
}

void InfantryUnit::DecideDismount()
{
    if (!carrier)
        return;
    Unit* vehicle = carrier;
    const bool setup = InSetup();
    // Afloat the men stay aboard once the set-up is over. Only a load without power of its own goes
    // on the water; on land its men get down as from any carrier, and in the set-up always.
    if (!setup && GetTerrainType() == kWaterTerrain)
        return;
    const float carrierSpeed = vehicle->speed;
    const bool nearlyStill = std::fabs(carrierSpeed) < kNearlyStillSpeed &&
                             (carrierSpeed == 0.0f || GetSpeedClass() == kFastFoot || vehicle->hold != 0);
    // Men do not sit on in a vehicle that is out of action: whatever their morale or arms, they get
    // down from a knocked-out carrier at once. Left to the rule below, steady riders with no order
    // stayed aboard a burnt-out truck to the battle's end and were shot down there. A carrier that
    // is bogged or immobilised but still fights keeps its men by that rule.
    const bool outOfAction = !setup && !vehicle->active;
    if (!nearlyStill && !outOfAction)
        return;

    bool dismount = setup;
    bool bailed = false;
    if (!setup) {
        if (HasMoveOrder(*this)) {
            const Waypoint& next = waypoints[0];
            if (DistanceToGroundPoint(next.x, next.y) <= kWalkingReach) {
                dismount = !(HasMoveOrder(*vehicle) && vehicle->CanMoveNow());
            } else {
                bool offHeading = vehicle->RelativeBearingTo(next.x, next.y, false, true) >= 90.0f;
                const auto* carrierVehicle = dynamic_cast<const VehicleUnit*>(vehicle);
                if (carrierVehicle && carrierVehicle->IsReversing())
                    offHeading = !offHeading;
                dismount = carrierSpeed == 0.0f || offHeading;
            }
        }
        if (!dismount && (outOfAction || (!vehicle->CanMoveAtAll() && GetMoraleState() > 2 &&
                                          HasFiringWeapon(true, false)))) {
            dismount = true;
            bailed = true;
        }
    }
    if (!dismount)
        return;

    if (!setup) {
        vehicle->StopMotion(true);
        if (vehicle->active) {
            vehicle->commandDelay +=
                HasFiringWeapon(true, false) ? kArmedDismountDelay : kUnarmedDismountDelay;
            vehicle->pendingChange = 1;
        }
    }
    const float angle = (vehicle->facing + kDismountArcStart + RandomFloat(kDismountArcSpread)) * kRadians;
    float px = vehicle->x + kDismountDistance * std::cos(angle);
    float py = vehicle->y + kDismountDistance * std::sin(angle);
    if (!InsideMap(px, py) || !CanEnter(px, py, 1)) {
        px = vehicle->x;
        py = vehicle->y;
    }
    x = px;
    y = py;
    if (auto* carrierVehicle = dynamic_cast<VehicleUnit*>(vehicle)) {
        carrierVehicle->RemovePassenger(this);
    } else {
        for (Unit*& link : vehicle->passengers)
            if (link == this)
                link = nullptr;
    }
    carrier = nullptr;
    if (setup)
        return;

    gUnitPanelRedraw = true;
    pendingChange = 1;
    if (!active)
        return;
    if (GetSpeedClass() == 0 || IsImmobileGun())
        waypointCount = 0;
    else if (bailed)
        SeekCover(1, 0, 0.0f, 0.0f, nullptr);
    else
        ScatterNearby();
    ImposeSetupTime(1.0f);
    RollVoiceSound(kDismountCall, 60, 0.0f, 0.0f);
}

void InfantryUnit::ScatterNearby()
{
    if (GetSpeedClass() < 2)
        return;
    for (int32_t attempt = 0; attempt < kScatterTries && !HasMoveOrder(*this); ++attempt) {
        facing = RandomFloat(360.0f);
        const float distance = RandomFloat(kScatterSpread) + kScatterMinimum;
        const float px = x + distance * std::cos(facing * kRadians);
        const float py = y + distance * std::sin(facing * kRadians);
        IssueOrder(px, py, kPlainMoveCode, nullptr, true, false, false, false);
    }
}

void InfantryUnit::ApplyModelScale(float* size, float, float, float)
{
    if (!size)
        return;
    auto* vehicle = dynamic_cast<VehicleUnit*>(carrier);
    if (vehicle) {
        const VehiclePartRecord* part =
            gVehiclePartTable.Find(static_cast<int32_t>(vehicle->GetTypeRecord(2).modelCode));
        if (part && gRenderer) {
            // Gun teams ride farther back and lower, by their weapon.
            const bool armed = HasFiringWeapon(true, false);
            const float along = static_cast<float>(part->seat[1]) * 0.01f * (armed ? 1.2f : 1.0f);
            if (FacesRearWhenCarried()) {
                gRenderer->TranslateY(along);
            } else {
                const bool firstOfTwo = vehicle->passengers[0] == this && vehicle->passengers[1] != nullptr;
                const float across = static_cast<float>(part->seat[0]) * 0.01f * (firstOfTwo ? -1.0f : 1.0f);
                const float above = static_cast<float>(part->seat[2]) * 0.01f * (armed ? 0.9f : 1.0f);
                gRenderer->Translate(across, along, above);
            }
        }
        *size *= kCarriedScale;
    }
    *size *= kFigureUnitsToMetres;
    if (gRenderer)
        gRenderer->Scale(*size, *size, *size);
}

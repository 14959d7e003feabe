// One step of a vehicle's movement order: turning, speed, arrival, giving way and waiting for
// friends, pushing aside, bogging; and the roll-out of a vehicle without an order.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"

VehicleUnit* gVehicleBlockingUnit = nullptr;
bool gVehicleHeightMoved = false;
float gVehicleMovedX = 0.0f;
float gVehicleMovedY = 0.0f;

namespace {

constexpr float kRadians = 0.017453292519943295f;
constexpr int32_t kPlainMoveOrder = 4;
constexpr int32_t kReverseOrder = 10;
constexpr int32_t kDelayedMoveOrder = 14;
constexpr int32_t kRotateOnlyOrder = 17;
constexpr int32_t kTrackedClass = 4;
// A step of 25 ms.
constexpr float kStepSeconds = 0.025f;
// Metres a friend is sent aside when it stands in the way.
constexpr float kGiveWayDistance = 5.0f;

bool InsideMap(float px, float py)
{
    const Battlefield* map = Battlefield::Current();
    return !map || (px >= 0.0f && py >= 0.0f && px < map->WidthMetres() && py < map->HeightMetres());
}

bool HasMovementOrder(const Unit& unit)
{
    return unit.waypointCount >= 2 ||
           (unit.waypointCount == 1 && unit.waypoints[0].orderType != kRotateOnlyOrder);
}

bool InMidAir(const Unit& unit)
{
    return unit.heightAboveGround > 0.0f && unit.heightAboveGround < 1.0f;
}

} // namespace

bool VehicleUnit::KeepsFacingWhileMoving() const
{
    // An emplaced gun or a pillbox is only nudged, never swung round onto the path.
    return emplaced != 0 || Type().vehicleClass == static_cast<uint32_t>(kPillboxClass);
}

float VehicleUnit::DirectionOfTravel() const
{
    return Wrap360(facing + (IsReversing() ? 180.0f : 0.0f));
}

void VehicleUnit::AfterMoveStep()
{
    // The pitch and roll follow the ground the vehicle has reached; the renderer's matrix is
    // turned by the pitch only while the vehicle is drawn.
    UpdateGroundTilt(false);
    MovePassengers();
}

void VehicleUnit::ExecuteOrder()
{
    gVehicleBlockingUnit = nullptr;
    if (waypointCount <= 0)
        return;
    bool reached = false;
    if (waypoints[0].orderType == kRotateOnlyOrder) {
        StopMotion(false);
        TurnTowards(waypoints[0].x, waypoints[0].y, false);
        if (turnSpeed != 0.0f)
            return;
        waypoints[0].x = x;
        waypoints[0].y = y;
        reached = true;
    } else {
        if (gBattle)
            ++gBattle->fireCounter[SideNumberOf(side)];
        lastMovedStep = lastStep;
        const bool reversing = IsReversing();
        const bool keepsFacing = KeepsFacingWhileMoving();
        TurnTowards(waypoints[0].x, waypoints[0].y, reversing);

        // Once a second the speed query looks ahead for units on the route, unless another
        // vehicle shares this one's point (the vehicle itself always stands there).
        gVehicleBlockingTest = lastStep % 40 == 0 && gBattle && !gBattle->FindUnitAtPoint(x, y, 1, this);
        gVehicleHeightMoved = false;
        float height = heightAboveGround;
        float s = GetMoveSpeed(&height);
        gVehicleBlockingTest = false;
        VehicleUnit* blocker = gVehicleBlockingUnit;
        const float going = gVehicleLastGroundFactor;
        if (waypointCount > 0) {
            const Waypoint& w = waypoints[0];
            const float dx = w.x - x;
            const float dy = w.y - y;
            if (dx * dx + dy * dy < 900.0f &&
                RelativeBearingFromHere(DirectionOfTravel(), w.x, w.y, true) >= 85.0f)
                s *= 0.75f;
        }
        if (waypointCount <= 0)
            return;
        if (height != heightAboveGround) {
            heightAboveGround = height;
            if (gVehicleHeightMoved) {
                x = gVehicleMovedX;
                y = gVehicleMovedY;
            }
            gUnitChanged = 1;
        }
        if (reversing)
            s = -s;
        if (s != speed) {
            speed = s;
            gUnitChanged = 1;
        }
        // Slowed for the turn at the next waypoint, and past it once near enough to cut the
        // corner: the step then heads for the waypoint after it.
        const float before = speed;
        if (SlowForTurn() || speed != before)
            gUnitChanged = 1;
        Waypoint& w = waypoints[0];
        const float d2 = (w.x - x) * (w.x - x) + (w.y - y) * (w.y - y);
        reached = !(speed * speed < 0.9f * d2 && d2 >= 0.0001f);
        if (!reached && speed == 0.0f) {
            const Battlefield* map = Battlefield::Current();
            if (map && map->TestCellEffect(w.x, w.y, nullptr)) {
                w.x = x;
                w.y = y;
                reached = true;
            }
        }
        if (!reached) {
            if (!MoveTowardWaypoint(blocker, going, keepsFacing))
                return;
        }
    }
    if (reached)
        ArriveAtWaypoint();
    gUnitChanged = 1;
    AfterMoveStep();
}

bool VehicleUnit::MoveTowardWaypoint(VehicleUnit* blocker, float going, bool keepsFacing)
{
    if (speed == 0.0f && turnSpeed == 0.0f) {
        bool waits = false;
        bool madeWay = false;
        if (blocker && blocker->active && blocker->side == side && blocker->CanMoveNow()) {
            const bool under = blocker->speed != 0.0f || InMidAir(*blocker) || blocker->turnSpeed != 0.0f;
            // A friend about to drive off the way this vehicle goes is waited for, unless this
            // vehicle stands in its own path (it would then wait on the waiter).
            bool aboutTo = false;
            if (!under && HasMovementOrder(*blocker) && ClassifyBlocker(blocker) == 0 &&
                blocker->commandDelay > 0.0f) {
                const Waypoint& theirs = blocker->waypoints[0];
                const float heading = HeadingDegrees(theirs.x - blocker->x, theirs.y - blocker->y);
                const float diff = Wrap360(heading - DirectionOfTravel());
                aboutTo = diff < 100.0f || diff > 260.0f;
            }
            waits = under || aboutTo;
        }
        const bool sendable = !waits && blocker && !HasMovementOrder(*blocker) && !blocker->target &&
                              !blocker->areaTarget && !blocker->coverArcSet;
        if (sendable &&
            static_cast<float>(blocker->Type().blockSize) < 0.66667f * static_cast<float>(Type().blockSize))
            madeWay = TellToGiveWay(blocker);
        // A friend too big to send aside is driven round. But an idle friend within a few metres
        // stops this vehicle whichever way it heads, so no way round starts where it stands: with
        // none found, the friend makes way whatever its size, or this vehicle would stand there
        // until the friend happened to move.
        if (!waits && !madeWay && !ReplanBlockedRoute(blocker != nullptr, false, true) && sendable &&
            blocker->side == side && blocker->active && blocker->CanMoveNow())
            madeWay = TellToGiveWay(blocker);
        if (waits || madeWay)
            commandDelay += 4.0f;
        if (waypointCount <= 0)
            return true;
    } else if (speed != 0.0f && blocker) {
        if (blocker->ClassifyBlocker(this) == 1) {
            PushAsideUnit(blocker);
        } else if (!givenWayOnce) {
            givenWayOnce = 1;
            if (ReplanBlockedRoute(false, false, true))
                return false;
        }
    }
    if (turnSpeed == 0.0f && !keepsFacing && waypointCount > 0) {
        const Waypoint& w = waypoints[0];
        facing = Wrap360(HeadingDegrees(w.x - x, w.y - y) + (IsReversing() ? 180.0f : 0.0f));
    }
    x += std::cos(facing * kRadians) * speed;
    y += std::sin(facing * kRadians) * speed;
    if (going < 1.0f && RandomInt(100) == 0) {
        float p = std::fabs(speed) * 37.03704f * (24.0f * std::exp(-6.6f * going) / 60.0f) * kStepSeconds;
        const int32_t q = GetQualityLevel();
        if (q < 2)
            p *= 1.4f - 0.2f * static_cast<float>(q);
        else if (q > 2)
            p *= 1.0f - 0.1f * static_cast<float>(q);
        if (RandomUnit() < p) {
            bogged = 1;
            StopAfterBogging();
            PostSoundEvent(20);
        }
    }
    return true;
}

bool VehicleUnit::TellToGiveWay(VehicleUnit* blocker)
{
    const float travel = DirectionOfTravel();
    float a = WrapHalfTurn(HeadingDegrees(blocker->x - x, blocker->y - y) - travel);
    if (a > -40.0f && a <= 0.0f)
        a = -40.0f;
    else if (a > 0.0f && a < 40.0f)
        a = 40.0f;
    const float bearing = (travel + a) * kRadians;
    const float px = blocker->x + kGiveWayDistance * std::cos(bearing);
    const float py = blocker->y + kGiveWayDistance * std::sin(bearing);
    if (!InsideMap(px, py) || !blocker->CanEnter(px, py, 1))
        return false;
    Waypoint& w = blocker->waypoints[0];
    w = Waypoint{};
    w.x = px;
    w.y = py;
    // A friend that faces this vehicle backs off the few metres rather than turning round.
    w.orderType = ClassifyBlocker(blocker) != 0 ? kReverseOrder : kPlainMoveOrder;
    w.plotState = 1;
    if (const Battlefield* map = Battlefield::Current())
        w.height = static_cast<float>(map->GroundHeight(px, py));
    blocker->waypointCount = 1;
    return true;
}

void VehicleUnit::ArriveAtWaypoint()
{
    const Waypoint old = waypoints[0];
    const bool wasReversing = old.orderType == kReverseOrder;
    const bool recompute = old.plotState == 1 && waypointCount > 1;
    x = old.x;
    y = old.y;
    for (int32_t i = 1; i < waypointCount; ++i)
        waypoints[i - 1] = waypoints[i];
    --waypointCount;
    if (recompute)
        ComputeCommandDelay(true, false);
    if (waypointCount > 0) {
        if ((waypoints[0].orderType == kReverseOrder) != wasReversing)
            speed = 0.0f;
        if (waypoints[0].orderType == kDelayedMoveOrder && !target)
            commandDelay = std::max(commandDelay, 5.0f + RandomFloat(2.0f));
    }
}

void VehicleUnit::StopAfterBogging()
{
    // The vehicle sinks in where it is; its route waits until it is free again.
    StopMotion(true);
}

void VehicleUnit::CoastStep(bool turnHull)
{
    gVehicleBlockingUnit = nullptr;
    const float limit = GetMoveSpeed(nullptr);
    VehicleUnit* blocker = gVehicleBlockingUnit;
    const float slowing =
        0.000375f * (Type().vehicleClass == static_cast<uint32_t>(kTrackedClass) ? 1.4f : 1.0f);
    float magnitude = std::fabs(speed) - slowing;
    bool nearEdge = false;
    if (const Battlefield* map = Battlefield::Current())
        nearEdge = x < 1.0f || y < 1.0f || x > map->WidthMetres() - 1.0f || y > map->HeightMetres() - 1.0f;
    if (magnitude < 0.0f || (nearEdge && (speed != 0.0f || turnSpeed != 0.0f))) {
        turnSpeed = 0.0f;
        magnitude = 0.0f;
    }
    magnitude = std::min(magnitude, std::max(limit, 0.0f));
    const float s = speed < 0.0f ? -magnitude : magnitude;
    if (s != speed) {
        speed = s;
        gUnitChanged = 1;
    }
    turnSpeed = speed == 0.0f ? 0.0f : turnSpeed * 0.988f;
    if (blocker && speed != 0.0f && blocker->ClassifyBlocker(this) == 1)
        PushAsideUnit(blocker);
    x += std::cos(facing * kRadians) * speed;
    y += std::sin(facing * kRadians) * speed;
    if (turnHull)
        facing = Wrap360(facing + turnSpeed);
}

void VehicleUnit::PushAsideUnit(Unit* unit)
{
    if (!unit)
        return;
    const float d = 2.0f * std::fabs(speed);
    float b = RelativeBearingToUnit(unit, false, false);
    if (speed >= 0.0f) {
        if (b < 35.0f)
            b = 35.0f;
        else if (b > 325.0f)
            b = 325.0f;
    } else if (b > 145.0f && b <= 180.0f) {
        b = 145.0f;
    } else if (b >= 180.0f && b < 215.0f) {
        b = 215.0f;
    }
    const float bearing = (facing + b) * kRadians;
    const float px = unit->x + d * std::cos(bearing);
    const float py = unit->y + d * std::sin(bearing);
    if (!InsideMap(px, py))
        return;
    unit->x = px;
    unit->y = py;
    if (auto* vehicle = dynamic_cast<VehicleUnit*>(unit))
        vehicle->displaced = 1;
    if (unit->active && unit->side != side)
        unit->reactionCountdown = 1200;
}

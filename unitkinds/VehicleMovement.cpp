// How fast a vehicle may move in a step and how its motion advances: terrain, load and slope,
// the caps of the orders, acceleration, blocking, the turn rate, the turret and the ground tilt.
#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "unitkinds/VehiclesNear.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/UnitsNear.h"
#include "units/weapons/WeaponRounds.h"

bool gVehicleBlockingTest = false;
bool gVehicleGroundAndBlocking = true;
float gVehicleLastGroundFactor = 1.0f;
bool gVehicleRouteChanged = false;

namespace {

constexpr float kMphToMetresPerSecond = 0.4473f;
constexpr float kSecondsPerStep = 0.025f;
constexpr float kRadians = 0.0174533f;
constexpr int32_t kReverseOrder = 10;
constexpr int32_t kFullSpeedOrder = 4;
constexpr int32_t kHaltOrder = 17;
constexpr int32_t kTrackedClass = 4;
constexpr int32_t kLoadClass = 5;
// A bonus that keeps the ground out of the factor.
constexpr int32_t kGroundIgnored = -99;
// A climb the engines cannot take: the slope factor reaches 0 here.
constexpr float kSteepestClimb = 35.0f;
// How far ahead the ground is measured for the pitch and roll.
constexpr float kTiltArm = 6.0f;
constexpr float kMaxTilt = 35.0f;
// A vehicle stands in another's way only this near on each axis.
constexpr float kBlockingReach = 3.0f;

// Kept between questions so that a move asks for no memory; the search does not nest.
std::vector<int32_t>& BlockerCandidates()
{
    static std::vector<int32_t> candidates;
    return candidates;
}

struct GroundTilt {
    float pitch = 0.0f;
    float roll = 0.0f;
};

// The ground's pitch along the facing and its roll across it at a point: the heights a little
// ahead and behind (each arm cut to a tenth when an end lies on a structure); level on a structure.
GroundTilt GroundTiltAt(const Battlefield* map, float px, float py, float facing)
{
    GroundTilt tilt;
    if (!map || map->TerrainAt(px, py) >= 45)
        return tilt;
    auto slopeAlong = [&](float heading) {
        const float c = std::cos(heading * kRadians);
        const float s = std::sin(heading * kRadians);
        float front = kTiltArm;
        float back = kTiltArm;
        const bool frontOnStructure = map->TerrainAt(px + c * kTiltArm, py + s * kTiltArm) >= 45;
        const bool backOnStructure = map->TerrainAt(px - c * kTiltArm, py - s * kTiltArm) >= 45;
        if (frontOnStructure || backOnStructure) {
            front *= 0.1f;
            back *= 0.1f;
        }
        const double difference = map->GroundHeight(px + c * front, py + s * front) -
                                  map->GroundHeight(px - c * back, py - s * back);
        if (difference == 0.0)
            return 0.0f;
        const float degrees = static_cast<float>(std::atan(0.5 * difference / kTiltArm)) * 57.29578f;
        return std::clamp(degrees, -kMaxTilt, kMaxTilt);
    };
    tilt.pitch = slopeAlong(facing);
    tilt.roll = slopeAlong(facing - 90.0f);
    return tilt;
}

float MphToStep(float mph)
{
    return mph * kMphToMetresPerSecond * kSecondsPerStep;
}

int32_t TerrainAtPoint(float px, float py)
{
    const Battlefield* map = Battlefield::Current();
    return map ? map->TerrainAt(px, py) : 0;
}

// A vehicle drives on a bridge at height 0 (a raised height is settled to 0 there); only one
// below it, at a negative height, is not on the deck.
bool IsOnBridgeDeck(const Unit& unit)
{
    const int32_t terrain = TerrainAtPoint(unit.x, unit.y);
    return unit.heightAboveGround >= 0.0f && terrain >= 51 && terrain <= 58;
}

float WeightOf(const Unit* unit)
{
    const VehicleTypeRecord* type = unit ? unit->VehicleType() : nullptr;
    return type ? static_cast<float>(type->weight) : 0.0f;
}

// How soft the ground is by the scenario's condition: dry ground below 0 bears anything, wet
// ground and deep snow take a pressing vehicle down.
int32_t GroundClass(int32_t groundCondition)
{
    static constexpr int32_t kClasses[9] = {-1, -1, 0, 1, 3, 5, 0, 1, 3};
    return kClasses[std::clamp(groundCondition, 0, 8)];
}

// The first waypoint is passed by, whichever turn it was plotted in (the player's editing of a
// route keeps the orders of earlier turns; the motion does not).
void DropFirstWaypoint(Unit& unit)
{
    for (int32_t i = 0; i + 1 < unit.waypointCount; ++i)
        unit.waypoints[i] = unit.waypoints[i + 1];
    --unit.waypointCount;
}

} // namespace

float GroundGoingFactor(int32_t groundCondition, float pressure, int32_t bonus)
{
    const int32_t s = GroundClass(groundCondition) + bonus;
    if (s < 0)
        return 1.0f;
    // Every step of softness costs in proportion to the square of the softness and to how hard
    // the vehicle presses on it.
    const float soft = static_cast<float>(s);
    return 1.0f / (1.0f + 0.0025f * soft * soft * std::max(pressure, 0.0f));
}

VehicleTerrainFactor VehicleTerrainSpeedFactor(int32_t terrain, int32_t vehicleClass, float size,
                                               bool sideZeroLate, int32_t groundCondition)
{
    const int c = std::clamp(vehicleClass, 0, 4);
    auto pick = [c](float a, float b, float d, float e, float f) {
        const float row[5] = {a, b, d, e, f};
        return row[c];
    };
    const float bodySize = size > 0.0f ? size : 1.0f;
    switch (terrain) {
    case 0:
    case 1:
        return {pick(0.35f, 0.35f, 0.5f, 0.7f, 0.7f), 0};
    case 4:
        return {pick(0.35f, 0.35f, 0.5f, 0.7f, 0.7f), groundCondition <= 1 ? 3 : 2};
    case 2:
    case 3:
        return {pick(0.1f, 0.1f, 0.2f, 0.3f, 0.35f), 2};
    case 5:
        return {pick(0.2f, 0.2f, 0.35f, 0.55f, 0.55f), 3};
    case 23:
    case 24:
        return {pick(0.2f, 0.2f, 0.35f, 0.55f, 0.55f), 0};
    case 6:
        return {pick(0.075f, 0.075f, 0.135f, 0.2f, 0.3f) / bodySize * 0.5f, 4};
    case 20:
        return {pick(0.075f, 0.075f, 0.135f, 0.2f, 0.3f) / bodySize, 2};
    case 8:
        return {pick(0.0f, 0.0f, 0.0f, 0.0f, 0.125f), 4};
    case 10:
    case 11:
        return {pick(0.0f, 0.0f, 0.0f, 0.0f, 0.4f), 1};
    case 13:
        return {pick(0.65f, 0.65f, 0.75f, 0.9f, 0.9f), -2};
    case 15:
        return {pick(0.2f, 0.2f, 0.2f, 0.2f, 0.4f), std::max(0, 3 - groundCondition)};
    case 38:
        return {pick(0.025f, 0.05f, 0.075f, 0.1f, 0.15f), 0};
    case 41:
        return {pick(0.0f, 0.0f, 0.0f, 0.0f, sideZeroLate ? 0.06f : 0.0f), 1};
    case 42:
        return {pick(0.0f, 0.0f, 0.0f, 0.0f, 0.08f), 1};
    case 43:
        return {pick(0.15f, 0.15f, 0.25f, 0.5f, 0.6f), 0};
    case 44:
        return {pick(0.0f, 0.05f, 0.05f, 0.1f, 0.2f), 0};
    case 14:
    case 16:
    case 17:
    case 18:
        return {1.0f, kGroundIgnored};
    default:
        break;
    }
    if (terrain >= 51 && terrain <= 59)
        return {1.0f, kGroundIgnored};
    if (terrain > 61)
        return {1.0f, kGroundIgnored};
    return {0.0f, kGroundIgnored};
}

bool VehicleUnit::IsReversing() const
{
    return waypointCount > 0 && waypoints[0].orderType == kReverseOrder;
}

float VehicleUnit::PassengerWeight(Unit* passenger)
{
    if (!passenger || passenger->kind != kInfantry)
        return 0.0f;
    const InfantryTypeRecord* type = gInfantryTypeTable.Find(passenger->typeIndex);
    switch (type ? type->sizeClass : 0u) {
    case 4:
        return 0.5f;
    case 5:
        return 1.0f;
    case 6:
        return 1.4f;
    case 7:
        return 1.5f;
    case 8:
        return 2.5f;
    case 9:
        return 5.0f;
    case 10:
        return 15.0f;
    default:
        return 0.0f;
    }
}

float VehicleUnit::GroundPressure() const
{
    const VehicleTypeRecord& record = Type();
    float p = 0.0f;
    switch (record.vehicleClass) {
    case 0:
        p = 16.0f;
        break;
    case 1:
        p = 13.0f;
        break;
    case 2:
        p = 12.0f;
        break;
    case 3:
        p = 12.5f;
        break;
    case kLoadClass:
        p = 0.0f;
        break;
    default:
        p = record.groundPressure;
        break;
    }
    return p + static_cast<float>(record.weight) * 0.025f;
}

float VehicleUnit::GetMoveSpeed(float* outHeight)
{
    const VehicleTypeRecord& record = Type();
    // The out value starts as the height above ground, as every kind's does.
    if (outHeight)
        *outHeight = heightAboveGround;
    gVehicleLastGroundFactor = 1.0f;
    const float weight = static_cast<float>(record.weight);
    const float load = PassengerWeight(passengers[0]) + PassengerWeight(passengers[1]);
    const float loadRatio = load == 0.0f ? 1.0f : (weight > 0.0f ? weight / (weight + load) : 1.0f);

    float v = MphToStep(static_cast<float>(record.roadSpeed));
    if (load != 0.0f)
        v *= loadRatio;

    const bool reversing = IsReversing();
    // On the deck the vehicle reads the ground a little ahead of it and passes the bridge rule,
    // so that it stops at the deck's edge instead of driving off it into the river.
    const bool onDeck = IsOnBridgeDeck(*this);
    float px = x;
    float py = y;
    if (onDeck) {
        const float ahead = 2.0f * (reversing ? -v : v);
        px = x + ahead * std::cos(facing * kRadians);
        py = y + ahead * std::sin(facing * kRadians);
    }

    const float s = reversing ? -pitch : pitch;
    if (s > 0.1f)
        v *= (kSteepestClimb - 8.4418f * std::pow(s, 0.4f)) / kSteepestClimb;

    const int32_t rawTerrain = TerrainAtPoint(px, py);
    const int32_t t = onDeck ? EffectiveBuildingTerrain(rawTerrain) : rawTerrain;
    const int32_t vehicleClass = static_cast<int32_t>(record.vehicleClass);

    if (vehicleClass == kPillboxClass) {
        if (gBattle && gBattle->inSetup == 0)
            return 0.0f;
        const bool firm = (t >= 0 && t <= 3) || t == 13 || t == 14 || t == 17 || (t >= 20 && t <= 24) ||
                          (t >= 51 && t <= 58);
        return firm ? 0.0001f : 0.0f;
    }

    const int32_t groundCondition = gBattle ? gBattle->GroundCondition() : 0;
    int32_t bonus = kGroundIgnored;
    if (vehicleClass == kLoadClass) {
        float f = 0.35f;
        if (t == 0 || t == 13 || t == 14 || t == 17 || t == 38 || t == 39 || (t >= 51 && t <= 54) ||
            (t >= 56 && t <= 58))
            f = 0.5f;
        else if (t == 8 || t == 25 || (t >= 27 && t <= 36) || (t >= 45 && t <= 50))
            f = 0.0f;
        else if (t == 37)
            f = 1.0f;
        v *= f;
        // A load without its crew aboard stands all but still.
        if (!passengers[0] && !passengers[1])
            v *= 0.0001f;
    } else {
        const bool sideZeroLate = side.IsAxis() && CurrentScenarioDate() >= 4407;
        const VehicleTerrainFactor f =
            VehicleTerrainSpeedFactor(t, vehicleClass, record.size, sideZeroLate, groundCondition);
        v *= f.factor;
        bonus = f.bonus;
    }

    if (v == 0.0f)
        return 0.0f;

    float g = 1.0f;
    if (gBattle && waypointCount > 0 && t != 37 && t != 39) {
        if (t == 38) {
            g = GroundGoingFactor(0, GroundPressure(), 0) * 0.2f;
        } else {
            g = GroundGoingFactor(groundCondition, GroundPressure(), bonus);
            v *= g;
        }
        gVehicleLastGroundFactor = g;
    }

    if (gVehicleGroundAndBlocking) {
        if (gBattle) {
            VehicleUnit* blocker = nullptr;
            float best = 0.0f;
            int32_t relation = 0;
            ObjectList& units = gBattle->UnitList();
            // A vehicle blocks only within a few metres on each axis (ClassifyBlocker answers 0
            // for any farther, changing nothing on the way), and only vehicles block, so only the
            // vehicles that near are asked.
            std::vector<int32_t>& near = BlockerCandidates();
            near.clear();
            FindVehiclesNear(units, x, y, kBlockingReach, near);
            for (const int32_t i : near) {
                auto* other = dynamic_cast<VehicleUnit*>(static_cast<Unit*>(units.GetAt(i)));
                if (!other || other == this)
                    continue;
                const int32_t r = other->ClassifyBlocker(this);
                if (r == 0)
                    continue;
                const float d = (other->x - x) * (other->x - x) + (other->y - y) * (other->y - y);
                if (!blocker || d < best) {
                    blocker = other;
                    best = d;
                    relation = r;
                }
            }
            gVehicleBlockingUnit = blocker;
            if (blocker) {
                if (relation == 3)
                    return 0.0f;
                if (relation == 1) {
                    const float other = WeightOf(blocker);
                    // A type without weight pushes as if nothing stood in its way.
                    if (weight > 0.0f)
                        v *= weight / (weight + 6.0f * other);
                } else {
                    v = std::min(v, 0.0013f);
                }
            }
        }
        if (const Battlefield* map = Battlefield::Current()) {
            if (!map->TestCellEffect(x, y, nullptr) && map->TestCellEffect(px, py, nullptr))
                return 0.0f;
        }
        if (waypointCount > 0) {
            const int32_t order = waypoints[0].orderType;
            if (order != kFullSpeedOrder) {
                float cap = 4.0f;
                if (order == 11)
                    cap = 3.2f;
                else if (order == 12)
                    cap = (static_cast<float>(std::min(GetQualityLevel(), 5)) * 0.3f + 0.1f) * 3.2f;
                else if (order == kReverseOrder)
                    cap = (record.flags & 0x8)
                              ? 30.0f
                              : 0.27f * std::min(static_cast<float>(record.roadSpeed), 40.0f);
                cap = std::min(MphToStep(cap), 0.8f * v);
                v = std::min(v, cap);
            }
            if (active && CanMoveNow()) {
                float a = std::fabs(speed);
                if (turnSpeed == 0.0f) {
                    float inc = weight > 0.0f ? g * loadRatio * static_cast<float>(record.enginePower) /
                                                    weight * 0.0000375f
                                              : 0.0f;
                    if (s > 0.1f)
                        inc *= (kSteepestClimb - s) / kSteepestClimb;
                    if (s < -0.1f)
                        inc -= s / kSteepestClimb * 0.025f * 0.025f;
                    a += inc;
                } else if (a == 0.0f) {
                    a = 0.00001f;
                }
                v = std::min(v, a);
            }
        }
    }

    if (onDeck) {
        float height = heightAboveGround;
        v = BridgeTransitionFactor(v, rawTerrain, &height);
        if (outHeight)
            *outHeight = height;
        if (height != heightAboveGround) {
            gVehicleHeightMoved = true;
            gVehicleMovedX = px;
            gVehicleMovedY = py;
        }
    }

    if (gVehicleBlockingTest && v != 0.0f && gBattle) {
        const float ahead = v * 1.5f * 40.0f * (reversing ? -1.0f : 1.0f);
        const float ax = x + ahead * std::cos(facing * kRadians);
        const float ay = y + ahead * std::sin(facing * kRadians);
        if (gBattle->FindUnitAtPoint(ax, ay, 0, this)) {
            v = 0.0f;
            while (waypointCount > 0 && gBattle->FindUnitAtPoint(waypoints[0].x, waypoints[0].y, 0, this))
                DropFirstWaypoint(*this);
        }
    }
    return v;
}

int32_t VehicleUnit::ClassifyBlocker(VehicleUnit* mover)
{
    if (!mover)
        return 0;
    const bool underWay = waypointCount >= 2 || (waypointCount == 1 && waypoints[0].orderType != kHaltOrder);
    const bool inSetup = gBattle && gBattle->inSetup != 0;
    if (gBattle && !inSetup && gBattle->computing == 0 && underWay)
        return 0;
    if (removed)
        return 0;
    if (std::fabs(x - mover->x) > kBlockingReach || std::fabs(y - mover->y) > kBlockingReach)
        return 0;
    const bool moverOnDeck = IsOnBridgeDeck(*mover);
    if (!inSetup && (moverOnDeck || underWay || (heightAboveGround > 0.0f && heightAboveGround < 1.0f))) {
        const float heading = mover->facing + (mover->IsReversing() ? 180.0f : 0.0f);
        float d = HeadingDegrees(x - mover->x, y - mover->y) - heading;
        d = std::fmod(d + 720.0f, 360.0f);
        if (!(d < 70.0f || d > 290.0f))
            return 0;
    }
    const float own = WeightOf(this);
    const float moverWeight = WeightOf(mover);
    if (Type().vehicleClass == kPillboxClass)
        return 3;
    if (!active || !CanMoveNow())
        return moverWeight < 0.66667f * own ? 2 : 1;
    return mover->side == side || moverWeight <= own ? 3 : 1;
}

float VehicleUnit::TerrainTurnFactor(int32_t terrain)
{
    switch (terrain) {
    case 20:
    case 30:
        return 0.6f;
    case 21:
    case 22:
    case 31:
    case 32:
        return 0.5f;
    case 41:
        return 0.4f;
    default:
        return terrain >= 45 && terrain <= 50 ? 0.4f : 1.0f;
    }
}

float VehicleUnit::GetTurnRate()
{
    if (!CanMoveNow())
        return 0.0f;
    const VehicleTypeRecord& record = Type();
    const bool kept = gVehicleGroundAndBlocking;
    gVehicleGroundAndBlocking = false;
    const float moveSpeed = GetMoveSpeed(nullptr);
    gVehicleGroundAndBlocking = kept;
    const float road = static_cast<float>(record.roadSpeed) * kMphToMetresPerSecond;
    const float q = road > 0.0f ? std::fabs(moveSpeed * 40.0f / road * 0.67f) : 0.0f;
    const float weight = static_cast<float>(record.weight);
    const float powerPerWeight = weight > 0.0f ? static_cast<float>(record.enginePower) / weight : 0.0f;
    const int32_t vehicleClass = static_cast<int32_t>(record.vehicleClass);
    float base =
        (vehicleClass == 3 || vehicleClass == kTrackedClass ? 1.83f : 2.92f) * (q + 0.33f) * powerPerWeight;
    if (std::fabs(speed) < 0.0894f)
        base *= std::fabs(speed) * 11.18568f * 0.8f + 0.2f;
    float length = record.size * 3.6f;
    if (record.hullLengthClass == 1)
        length += 1.3f;
    else if (record.hullLengthClass == 2)
        length += 2.5f;
    const float c = std::cos(facing * kRadians);
    const float sn = std::sin(facing * kRadians);
    const float ahead = TerrainTurnFactor(TerrainAtPoint(x + length * c, y + length * sn));
    const float behind = TerrainTurnFactor(TerrainAtPoint(x - length * c, y - length * sn));
    return base * std::min(ahead, behind) * 0.025f;
}

float VehicleUnit::TurretTraverseRate()
{
    if (mainWeaponOut)
        return 0.0f;
    const VehicleTypeRecord& record = Type();
    float rate = 6.0f;
    switch (record.traverseClass) {
    case 1:
        rate = 8.0f;
        break;
    case 2:
        rate = 11.0f;
        break;
    case 3:
        rate = 14.0f;
        break;
    case 4:
        rate = 24.0f;
        break;
    case 5:
        rate = 35.0f;
        if (HasFiringWeapon(false, false))
            rate = GetWeaponKind() == 3 ? 24.0f : 9.0f;
        break;
    default:
        break;
    }
    if (record.hullLengthClass != 0) {
        const float arm = record.hullLengthClass == 1 ? 6.0f : 4.0f;
        const float a = (facing + turretAngle) * kRadians;
        rate *= TerrainTurnFactor(TerrainAtPoint(x + arm * std::cos(a), y + arm * std::sin(a)));
    }
    return rate * 0.025f;
}

bool VehicleUnit::SlowForTurn()
{
    const float r = GetTurnRate();
    const float V = std::fabs(speed);
    if (r <= 0.0f)
        return false;
    auto fold = [](float angle) {
        float a = std::fmod(std::fabs(angle), 360.0f);
        if (a > 180.0f)
            a = 360.0f - a;
        return a == 0.0f ? 0.0001f : a;
    };
    const bool reversing = IsReversing();
    if (waypointCount >= 2 && waypoints[1].orderType != kHaltOrder && waypoints[1].orderType != 14 &&
        reversing == (waypoints[1].orderType == kReverseOrder)) {
        const Waypoint& first = waypoints[0];
        const Waypoint& second = waypoints[1];
        const float toFirst = HeadingDegrees(first.x - x, first.y - y);
        const float onward = HeadingDegrees(second.x - first.x, second.y - first.y);
        const float turn = fold(onward - toFirst);
        const float distance = std::hypot(first.x - x, first.y - y);
        if (distance <= 6.0f) {
            const float travel = facing + (reversing ? 180.0f : 0.0f);
            const float h = fold(toFirst - travel);
            const float d = std::max(0.0f, distance - h / r * V);
            const float R = 40.0f * r;
            const float half = (180.0f - turn) * 0.00872665f;
            const float sinHalf = std::sin(half);
            const float cotHalf = std::cos(half) / std::max(sinHalf, 1e-6f);
            const float denominator = 1.0f / std::max(sinHalf, 1e-6f) - 1.0f;
            const float w =
                denominator > 0.0f ? std::min(40.0f * V, R * 0.0785398f / denominator) : 40.0f * V;
            if (w * 57.29578f / R * cotHalf >= d) {
                if (cotHalf > 0.0f) {
                    float corner = (R * 0.025f * d * 3.14159265f / 180.0f) / cotHalf;
                    corner = std::copysign(corner, speed) * 0.9f;
                    if (std::fabs(corner) <= std::fabs(speed))
                        speed = corner;
                }
                const int32_t dropped = first.plotState;
                DropFirstWaypoint(*this);
                if (dropped == 1)
                    ComputeCommandDelay(true, false);
                gVehicleRouteChanged = true;
                return true;
            }
        }
    } else if (waypointCount == 1 && waypoints[0].orderType != kHaltOrder && waypoints[0].orderType != 14) {
        const float rho = V * 57.29578f / r;
        if (rho > 0.0f) {
            const float bearing = RelativeBearingTo(waypoints[0].x, waypoints[0].y, false, false);
            const float sideAngle = (facing + (bearing < 180.0f ? 90.0f : -90.0f)) * kRadians;
            const float cx = x + rho * std::cos(sideAngle);
            const float cy = y + rho * std::sin(sideAngle);
            const float ratio = std::hypot(waypoints[0].x - cx, waypoints[0].y - cy) / rho;
            if (ratio < 1.0f) {
                speed *= 0.8f * ratio;
                gVehicleRouteChanged = true;
            }
        }
    }
    return false;
}

void VehicleUnit::AdvanceMotion(int32_t step, int32_t now, int32_t steps)
{
    const int32_t moves = MotionStepsTo(step);
    // The turret turns with the hull, one step at a time up to the given step, also when that
    // step is not the replay's own. The replay is the only caller, and the two differ only once
    // it runs past the minute's end, where the step it passes stays at the minute's last: a frame
    // or a forward jump that crosses the end must still carry the turret up to there. The next
    // turn starts from what the replay left, so the turret must end where the minute put it
    // however the frames fell, and both machines of a network game hold the same turret.
    for (int32_t n = moves; n > 0; --n) {
        turretAngle += turretTurnRate;
        if (turretAngle > 180.0f)
            turretAngle -= 360.0f;
        else if (turretAngle < -180.0f)
            turretAngle += 360.0f;
    }
    float left = speed;
    float right = speed;
    if (turnSpeed != 0.0f && Type().vehicleClass == static_cast<uint32_t>(kTrackedClass)) {
        left = speed - 0.22f * turnSpeed;
        right = speed + 0.22f * turnSpeed;
        // A track never runs against the direction of travel.
        if (speed < 0.0f) {
            left = std::min(left, 0.0f);
            right = std::min(right, 0.0f);
        } else {
            left = std::max(left, 0.0f);
            right = std::max(right, 0.0f);
        }
    }
    const float detail = gGameContext ? static_cast<float>(gGameContext->ModelDetail()) : 0.0f;
    const float scale = static_cast<float>(steps) * (1.41f - 0.13f * detail);
    left *= scale;
    right *= scale;
    Unit::AdvanceMotion(step, now, steps);
    // Riders go where the vehicle went, also in a frame that ran past the minute's end.
    if (moves > 0 && step != now) {
        for (int i = 1; i >= 0; --i) {
            if (passengers[i])
                CarryAlong(passengers[i]);
        }
    }
    if (step == now) {
        const float trackSpeed[2] = {left, right};
        for (int i = 1; i >= 0; --i) {
            if (passengers[i])
                CarryAlong(passengers[i]);
            float& phase = trackPhases[i];
            phase += trackSpeed[i];
            if (phase > 100.0f)
                phase -= 100.0f;
            else if (phase < -100.0f)
                phase += 100.0f;
        }
    }
}

void VehicleUnit::UpdateGroundTilt(bool apply)
{
    // The pitch and roll the rules read (the speed up a slope, the laying of the gun, the angle of
    // the armour to a round) are the ground's where the vehicle stands. An enemy vehicle the
    // viewing side has only partly made out, or has lost, is drawn at a guessed or last known
    // place and leans with the ground there; were the rules to read that, the minute would be
    // fought differently for whichever side happens to be watching.
    const Battlefield* map = Battlefield::Current();
    const GroundTilt standing = GroundTiltAt(map, x, y, facing);
    pitch = standing.pitch;
    roll = standing.roll;
    GroundTilt drawn = standing;
    if (apply) {
        float px = x;
        float py = y;
        GetApparentPosition(&px, &py, nullptr);
        if (px != x || py != y)
            drawn = GroundTiltAt(map, px, py, facing);
    }
    if (gRenderer) {
        if (apply)
            gRenderer->RotateX(drawn.pitch);
        if (drawn.roll != 0.0f)
            gRenderer->RotateY(drawn.roll);
        // A wreck without a gun lies askew.
        if (!active && !HasWeapon(0) && Type().vehicleClass != kPillboxClass)
            gRenderer->RotateY(3.7f);
    }
}

float VehicleUnit::GetTiltAlongTurret()
{
    UpdateGroundTilt(false);
    if (pitch == 0.0f && roll == 0.0f)
        return 0.0f;
    const float a = turretAngle;
    if (a > 0.0f && a <= 90.0f) {
        const float k = 1.0f - a / 90.0f;
        return -k * pitch - (1.0f - k) * roll;
    }
    if (a > 90.0f) {
        const float k = a / 90.0f - 1.0f;
        return k * pitch - (1.0f - k) * roll;
    }
    if (a >= -90.0f) {
        const float k = 1.0f + a / 90.0f;
        return -k * pitch + (1.0f - k) * roll;
    }
    const float k = -a / 90.0f - 1.0f;
    return k * pitch + (1.0f - k) * roll;
}

void VehicleUnit::SetMovementOrder(Unit* threat, int32_t orderType, bool insert, float px, float py)
{
    if (waypointCount <= 0)
        return;
    if (insert) {
        const int32_t count = std::min(waypointCount + 1, Unit::WaypointLimit());
        for (int32_t i = count - 1; i > 0; --i)
            waypoints[i] = waypoints[i - 1];
        waypoints[0].x = px;
        waypoints[0].y = py;
        waypointCount = count;
    }
    const bool armoured = IsArmored(0, 0);
    Unit* reference = threat ? threat : target;
    if (!reference && armoured && gBattle) {
        ObjectList& units = gBattle->UnitList();
        for (int32_t i = 0; i < units.Count() && !reference; ++i) {
            auto* other = static_cast<Unit*>(units.GetAt(i));
            if (other != this && other->target == this && other->HasAnyWeaponMount(0))
                reference = other;
        }
    }
    bool hasReference = reference != nullptr;
    float rx = reference ? reference->x : 0.0f;
    float ry = reference ? reference->y : 0.0f;
    if (!hasReference && areaTarget) {
        hasReference = true;
        rx = areaX;
        ry = areaY;
    }
    const int32_t alternate = orderType == kReverseOrder ? kFullSpeedOrder : kReverseOrder;
    const float limit = armoured ? 95.0f : 135.0f;
    auto angleBetween = [](float a, float b) {
        float d = std::fmod(std::fabs(a - b), 360.0f);
        return d > 180.0f ? 360.0f - d : d;
    };
    float fromX = x;
    float fromY = y;
    for (int32_t i = 0; i < waypointCount; ++i) {
        Waypoint& w = waypoints[i];
        w.orderType = orderType;
        if (hasReference) {
            const float leg = HeadingDegrees(w.x - fromX, w.y - fromY);
            const float toThreat = HeadingDegrees(rx - fromX, ry - fromY);
            const float a = angleBetween(leg, toThreat);
            if (a >= limit) {
                if (i == 0) {
                    w.orderType = alternate;
                } else {
                    // The second test: how far this leg turns from the one before; a leg after
                    // a reversed one is measured from the hull's other end.
                    const Waypoint& previous = waypoints[i - 1];
                    const float before = i >= 2 ? HeadingDegrees(previous.x - waypoints[i - 2].x,
                                                                 previous.y - waypoints[i - 2].y)
                                                : HeadingDegrees(previous.x - x, previous.y - y);
                    float second = angleBetween(leg, before);
                    if (previous.orderType == alternate)
                        second = 180.0f - second;
                    if (second > 90.0f)
                        w.orderType = alternate;
                }
            }
        }
        fromX = w.x;
        fromY = w.y;
    }
}

bool VehicleUnit::IsSteady()
{
    const bool driving = waypointCount > 0 && speed != 0.0f;
    return !(driving && pauseCount < 1 && commandDelay <= 0.0f);
}

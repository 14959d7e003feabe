// Infantry carrying out its plotted waypoints, one action-phase step at a time.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"

namespace {

constexpr float kRadians = 0.0174533f;
constexpr float kStoreyStep = 0.0025f;
constexpr float kSewerDepth = -0.4f;
constexpr int32_t kBackwardsOrder = 10;
constexpr int32_t kSewerOrder = 15;
constexpr int32_t kStayOrder = 17;
constexpr int32_t kBuildingTerrain = 46;
constexpr int32_t kStairlessTerrain = 26;
// The longest sewer trip the stream's one byte can carry back.
constexpr int32_t kMostSewerSteps = 127;

bool IsSkiBlockingTerrain(int32_t terrain)
{
    return terrain >= 45 && terrain <= 50;
}

int32_t CellOf(float v)
{
    return static_cast<int32_t>(v * 0.05f);
}

// The share of the carried load that each casualty takes with him, by the crew's size.
float LoadShareLostPerMan(int32_t men)
{
    switch (men) {
    case 1:
    case 2:
        return 0.65f;
    case 3:
        return 0.45f;
    case 4:
        return 0.31f;
    case 5:
        return 0.24f;
    case 6:
        return 0.19f;
    default:
        return 0.15f;
    }
}

} // namespace

void InfantryUnit::ExecuteOrder()
{
    if (waypointCount <= 0)
        return;
    const Battlefield* map = Battlefield::Current();

    if (speed != 0.0f && nextShotDelay >= 0.0f)
        ImposeSetupTime(0.75f);

    Waypoint& w = waypoints[0];
    if (onSkis) {
        const bool allowed = gOrderTypeTable.Row(w.orderType).skisAllowed != 0;
        if (!allowed || IsSkiBlockingTerrain(GetTerrainType())) {
            onSkis = 0;
            gUnitChanged = 1;
        }
    }

    bool arrived = false;
    if (w.orderType == kStayOrder) {
        w.x = x;
        w.y = y;
        arrived = true;
    } else if (w.orderType == kSewerOrder) {
        EnterSewers();
        return;
    } else {
        if (gBattle)
            ++gBattle->fireCounter[SideNumberOf(side)];
        lastMovedStep = lastStep;

        if (heightAboveGround > 0.0f) {
            bool stayUp = false;
            if (w.upperFloor) {
                if (CellOf(x) == CellOf(w.x) && CellOf(y) == CellOf(w.y)) {
                    stayUp = true;
                } else if (map && map->TerrainAt(x, y) == kBuildingTerrain &&
                           map->TerrainAt(w.x, w.y) == kBuildingTerrain) {
                    // Along the upper floors of one block of buildings.
                    const float dx = w.x - x;
                    const float dy = w.y - y;
                    const float d = std::hypot(dx, dy);
                    const int32_t steps = static_cast<int32_t>(d);
                    stayUp = true;
                    for (int32_t i = 1; i <= steps && stayUp; ++i) {
                        const float f = static_cast<float>(i) / d;
                        stayUp = map->TerrainAt(x + dx * f, y + dy * f) == kBuildingTerrain;
                    }
                }
            }
            if (!stayUp) {
                heightAboveGround = std::max(0.0f, heightAboveGround - kStoreyStep);
                gUnitChanged = 1;
                return;
            }
        }

        // Once a second the speed query looks ahead for units on the route, unless another unit
        // shares this one's point (the unit itself always stands there).
        gCheckUnitAhead = lastStep % 40 == 0 && gBattle && !gBattle->FindUnitAtPoint(x, y, 0, this);
        float h = heightAboveGround;
        const float s = GetMoveSpeed(&h);
        gCheckUnitAhead = false;
        if (waypointCount <= 0)
            return;
        if (h != heightAboveGround && (h < 0.0f || heightAboveGround < 0.0f)) {
            heightAboveGround = h;
            x = gSpeedProbeX;
            y = gSpeedProbeY;
            gUnitChanged = 1;
        }
        if (s != speed) {
            const float ratio = s != 0.0f ? speed / s : 0.0f;
            // Skis glide on through small changes of pace.
            const bool ignore = onSkis && s != 0.0f && ratio > 0.95f && ratio < 1.052f;
            if (!ignore) {
                speed = s;
                hide = 0;
                gUnitChanged = 1;
            }
        }
        Waypoint& first = waypoints[0];
        const float d = std::hypot(first.x - x, first.y - y);
        arrived = speed * speed >= 0.9f * d * d;
        if (!arrived && s == 0.0f && map && map->TestCellEffect(first.x, first.y, nullptr)) {
            first.x = x;
            first.y = y;
            arrived = true;
            if (heightAboveGround < 1.0f)
                first.upperFloor = 0;
        }
    }

    if (arrived) {
        Waypoint& first = waypoints[0];
        if (heightAboveGround < 1.0f && first.upperFloor && GetTerrainType() != kStairlessTerrain) {
            heightAboveGround = std::min(1.0f, heightAboveGround + kStoreyStep);
            gUnitChanged = 1;
            return;
        }
        const Waypoint taken = first;
        const int32_t before = waypointCount;
        if (taken.hide)
            hide = 1;
        --waypointCount;
        x = taken.x;
        y = taken.y;
        for (int32_t i = 0; i < waypointCount; ++i)
            waypoints[i] = waypoints[i + 1];
        if (taken.plotState == 1 && before > 1)
            ComputeCommandDelay(true, false);
        Unit* crowding = nullptr;
        if (waypointCount == 0 && FindCrowdingUnit(x, y, heightAboveGround, &crowding) && crowding)
            SpreadOutFrom(true, crowding);
        gUnitChanged = 1;
    } else if (speed == 0.0f && turnSpeed == 0.0f) {
        ReplanBlockedRoute(false, false, true);
    } else {
        const Waypoint& first = waypoints[0];
        if (turnSpeed == 0.0f) {
            facing = HeadingDegrees(first.x - x, first.y - y);
            if (first.orderType == kBackwardsOrder) {
                facing += 180.0f;
                if (facing >= 360.0f)
                    facing -= 360.0f;
            }
        }
        x += std::cos(facing * kRadians) * speed;
        y += std::sin(facing * kRadians) * speed;
        ShedCarriedLoad();
    }
    ProbeAhead();
}

void InfantryUnit::ShedCarriedLoad()
{
    bool canBeImmobilised = false;
    bool weaponKindOne = false;
    if (casualties <= 0 || !GetCrewLossRules(&canBeImmobilised, &weaponKindOne) || !canBeImmobilised)
        return;
    // A crew down to its last men cannot carry a negative load.
    const float f = std::max(0.0f, 1.0f - static_cast<float>(casualties) * LoadShareLostPerMan(Type().men));
    const int32_t cap = static_cast<int32_t>(static_cast<float>(Type().load) * f + 0.5f);
    int32_t sum = 0;
    for (int i = 0; i < 6; ++i)
        sum += ammunition[i];
    if (sum <= cap)
        return;
    for (int i = 0; i < 6; ++i)
        ammunition[i] = static_cast<uint16_t>(
            static_cast<float>(ammunition[i]) * static_cast<float>(cap) / static_cast<float>(sum) + 0.5f);
}

void InfantryUnit::EnterSewers()
{
    // The depth is reached in whole steps (160 from the ground), but their float sum stops a
    // hair above it: a unit within half a step of the depth is down.
    if (heightAboveGround - kSewerDepth > 0.5f * kStoreyStep) {
        heightAboveGround -= kStoreyStep;
        gUnitChanged = 1;
        return;
    }
    const Waypoint& w = waypoints[0];
    const float d = std::hypot(w.x - x, w.y - y);
    int32_t counter = static_cast<int32_t>(d * 0.1f + 2.0f);
    const int32_t limit = std::clamp(45 - counter, 3, 40);
    const int32_t q = std::max(10, 34 - 3 * GetLevelFor(2));
    const int32_t r = RandomInt(100);
    float exitX = x;
    float exitY = y;
    if (r < 10) {
        counter = -1;
    } else if (r < q + 10) {
        counter = static_cast<int32_t>(static_cast<float>(counter) * (0.5f + RandomFloat(1.0f)));
    } else if (r < limit + 35) {
        exitX = w.x;
        exitY = w.y;
        counter = static_cast<int32_t>(static_cast<float>(counter) * (0.75f + RandomFloat(0.5f)));
    } else {
        // A manhole somewhere near the way: a street or building cell around a point along it.
        const float cx =
            (static_cast<float>(static_cast<int32_t>((0.35f * x + 0.65f * w.x) * 0.05f)) + 0.5f) * 20.0f;
        const float cy =
            (static_cast<float>(static_cast<int32_t>((0.35f * y + 0.65f * w.y) * 0.05f)) + 0.5f) * 20.0f;
        const float radius = 20.0f * static_cast<float>(static_cast<int32_t>(0.6f * d * 0.05f + 0.5f));
        ObjectList candidates;
        if (const Battlefield* map = Battlefield::Current()) {
            for (float px = cx - radius; px < cx + radius + 0.1f; px += 20.0f)
                for (float py = cy - radius; py < cy + radius + 0.1f; py += 20.0f) {
                    const int32_t t = map->TerrainAt(px, py);
                    if (t == 46 || t == 49)
                        candidates.Append(new InfantryOrderScratch(px, py));
                }
        }
        candidates.Shuffle();
        if (candidates.Count() > 0) {
            const auto* exit = static_cast<const InfantryOrderScratch*>(candidates.GetAt(0));
            exitX = exit->x;
            exitY = exit->y;
        }
        counter = static_cast<int32_t>(static_cast<float>(counter) * (0.8f + RandomFloat(1.2f)));
    }
    counter = std::min(counter, kMostSewerSteps);
    sewerCounter = static_cast<int16_t>(counter);
    arrivalCountdown = sewerCounter;
    if (waypointCount < 2)
        waypoints[1] = waypoints[0];
    waypoints[1].x = exitX;
    waypoints[1].y = exitY;

    heightAboveGround = 0.0f;
    facing = RandomFloat(360.0f);
    turnSpeed = 0.0f;
    removed = 3;
    ClearTarget(true, false);
    if (gBattle && gBattle->selectedUnit == this)
        gBattle->SelectUnit(nullptr);
    x += 10000.0f;
    y += 10000.0f;
    observation = 0;
    DetachFromAttackers(false, true);
    commandDelay = static_cast<float>(5 + RandomInt(35));
    waypointCount = counter >= 0 ? 2 : 0;
    gUnitChanged = 1;
}

// Infantry at the start of each action phase, stopping between storeys, the elevation and reach
// tests, idle units stepping apart, and the figures' animation choice.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/UnitNearPoint.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"

namespace {

constexpr float kRadians = 0.0174533f;
constexpr int32_t kAdvanceOrder = 6;
constexpr int32_t kAssaultOrder = 8;
constexpr int32_t kPanicOrder = 9;
constexpr int32_t kStayOrder = 17;
constexpr float kStoreyMetres = 6.0f;

// Figure animations: twelve poses for each of seventeen figure classes (16 is a unit off the map),
// with up to eighteen variants a pose.
constexpr int32_t kPoses = 12;
constexpr int32_t kFigureClasses = 17;
constexpr int32_t kVariants = 18;

// How many variants a pose has for a class: standing and walking figures vary most, crews at a
// gun and figures off the map least.
int32_t AnimationCount(int32_t pose, int32_t figureClass)
{
    if (figureClass >= 9 && figureClass != 11)
        return 2;
    static constexpr int32_t kCounts[kPoses] = {4, 6, 3, 4, 3, 5, 2, 3, 2, 2, 3, 2};
    return kCounts[pose];
}

// Frames of one variant: slower poses run longer.
int32_t AnimationFrames(int32_t pose, int32_t figureClass, int32_t variant)
{
    static constexpr int32_t kBase[kPoses] = {40, 24, 30, 60, 50, 20, 70, 16, 36, 36, 45, 80};
    return kBase[pose] + 4 * ((variant + figureClass) % 5);
}

bool IsSnowOrBuildingTerrain(int32_t terrain)
{
    return terrain >= 45 && terrain <= 50;
}

bool HasRealOrders(const Unit& unit)
{
    return unit.waypointCount > 1 || (unit.waypointCount == 1 && unit.waypoints[0].orderType != kStayOrder);
}

} // namespace

void InfantryUnit::BeginActionPhase()
{
    fireTarget = nullptr;
    if (active) {
        if (waypointCount == 1 && waypoints[0].orderType == kAdvanceOrder)
            SplitAdvanceOrder();
        if (waypointCount > 0 && waypoints[waypointCount - 1].orderType == kPanicOrder) {
            if (stress < 72.0f)
                SetStress(72.0f, false);
            if (GetLevelFor(0) < RandomInt(11))
                SetStress(360.0f + static_cast<float>(RandomInt(90)), false);
        }
        if (removed == 3) {
            --sewerCounter;
            arrivalCountdown = sewerCounter;
        }
        callTimer = 1.0f + RandomFloat(6.0f);
        if (IsArtillerySpotter() && (!areaTarget || FindUnitNearPoint(areaX, areaY, side))) {
            spotterMarkX = 0.0f;
            spotterMarkY = 0.0f;
        }
    }
    Unit::BeginActionPhase();
}

void InfantryUnit::SplitAdvanceOrder()
{
    // The advance runs in two legs: up to a point short of the objective, then the assault.
    // Both legs carry the marks of this turn's orders (the point the last); the base phase start
    // that follows turns them into an earlier order's marks, 0 and 1, as it does for every path.
    Waypoint& first = waypoints[0];
    Waypoint& second = waypoints[1];
    second = first;
    second.orderType = kAssaultOrder;
    second.plotState = 3;
    waypointCount = 2;
    const float dx = second.x - x;
    const float dy = second.y - y;
    const float d = std::hypot(dx, dy);
    const float along = d < 90.0f ? 10.0f : d - 80.0f;
    const float f = d > 0.0f ? along / d : 0.0f;
    first.x = x + dx * f;
    first.y = y + dy * f;
    const Battlefield* map = Battlefield::Current();
    first.height = map ? static_cast<float>(map->GroundHeight(first.x, first.y)) : 0.0f;
    first.plotState = 2;
    first.hide = 0;
    first.upperFloor = heightAboveGround == 1.0f && second.upperFloor ? 1 : 0;
}

void InfantryUnit::StopMotion(bool alsoTurning)
{
    Unit::StopMotion(alsoTurning);
    if (heightAboveGround > 0.0f && heightAboveGround < 1.0f) {
        heightAboveGround = heightAboveGround <= 0.5f ? 0.0f : 1.0f;
        gUnitChanged = 1;
    }
}

bool InfantryUnit::IsPointInFireRange(float px, float py, int32_t flags)
{
    const Battlefield* map = Battlefield::Current();
    if (!CanSeePoint(px, py) || !map || px < 0.0f || py < 0.0f || px >= map->WidthMetres() ||
        py >= map->HeightMetres())
        return false;
    const float d = DistanceToGroundPoint(px, py);
    if (Type().category == 0) {
        // The weapon of the type the unit is shown as, by the asker's view (the escape search of
        // an enemy vehicle asks with view 1: what its side has made out of the unit): a gun the
        // enemy has not identified is judged by the generic type it is taken for, as a vehicle
        // is judged by its believed type. Never the local player's view, which differs between
        // machines.
        const uint32_t weapon = GetApparentTypeRecord(flags == 2 ? 1 : flags).weapon;
        if (weapon == static_cast<uint32_t>(kNoWeapon))
            return false;
        return d <= gWeaponTable.Row(static_cast<int32_t>(weapon)).maxRange;
    }
    if (d <= 50.0f)
        return true;
    return antitankCount > 0 && d <= gWeaponTable.Row(static_cast<int32_t>(antitankWeapon)).maxRange;
}

float InfantryUnit::GetSpacing()
{
    float spacing = 4.0f;
    if (Type().category != 0) {
        const int32_t men = GetRemainingMen();
        spacing = men < 8 ? static_cast<float>(men) * 8.0f * 0.125f : 8.0f;
    }
    if (!IsSnowOrBuildingTerrain(GetTerrainType()))
        spacing *= 0.6667f;
    return spacing;
}

int32_t InfantryUnit::GetCrowdingRank(float px, float py)
{
    const float sight =
        std::round(SightScoreAt(px, py) * 49.0f + (50.0f - static_cast<float>(Type().sizeClass)) * 100.0f);
    return static_cast<int32_t>(std::lround(stress * 0.05f + sight));
}

bool InfantryUnit::FindCrowdingUnit(float px, float py, float height, Unit** other)
{
    InfantryUnit* found = FindCrowdingUnit(px, py, height);
    if (other)
        *other = found;
    return found != nullptr;
}

InfantryUnit* InfantryUnit::FindCrowdingUnit(float px, float py, float height)
{
    if (!active || HasRealOrders(*this) || carrier || boardingVehicle || !CanMoveNow() || !gBattle)
        return nullptr;
    const float mySpacing = GetSpacing();
    float best = 8.0f;
    InfantryUnit* nearest = nullptr;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* other = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
        if (!other || other == this || !other->active || other->side != side || other->carrier ||
            other->boardingVehicle || HasRealOrders(*other) || other->heightAboveGround != height)
            continue;
        if (std::fabs(other->x - px) > 8.0f || std::fabs(other->y - py) > 8.0f)
            continue;
        const float d = std::hypot(other->x - px, other->y - py);
        if (d < best && d < std::max(mySpacing, other->GetSpacing())) {
            best = d;
            nearest = other;
        }
    }
    return nearest;
}

bool InfantryUnit::SpreadOutFrom(bool flag, Unit* other)
{
    auto* infantry = dynamic_cast<InfantryUnit*>(other);
    return infantry && SpreadOutFrom(flag, infantry);
}

bool InfantryUnit::SpreadOutFrom(bool flag, InfantryUnit* other)
{
    const float limit = std::max(GetSpacing(), other->GetSpacing());
    const int32_t terrain = GetTerrainType();
    float px = 0.0f;
    float py = 0.0f;
    bool found = FindSpreadPoint(other, terrain, limit, &px, &py);
    if (!found) {
        if (!flag) {
            const float d = std::hypot(other->x - x, other->y - y);
            found = FindSpreadPoint(other, terrain, d + 1.0f, &px, &py);
        } else {
            // The one that stands worse steps aside, when it can.
            if (GetCrowdingRank(x, y) <= other->GetCrowdingRank(other->x, other->y) &&
                other->SpreadOutFrom(false, this))
                return true;
            found = FindSpreadPoint(other, -1, limit, &px, &py);
        }
    }
    if (!found)
        return false;
    if (waypointCount > 0)
        ClearWaypoints();
    const int32_t code = (hide && GetSpeedClass() == 4) || stress >= 50.0f ? 30 : 20;
    IssueOrder(px, py, code, nullptr, true, false, false, false);
    const Battlefield* map = Battlefield::Current();
    if (heightAboveGround == 1.0f && map && waypointCount > 0) {
        const int32_t t = map->TerrainAt(px, py);
        if (t == 46 || t == 48 || t == 49)
            waypoints[waypointCount - 1].upperFloor = 1;
    }
    return true;
}

bool InfantryUnit::FindSpreadPoint(InfantryUnit* other, int32_t terrain, float limit, float* outX,
                                   float* outY)
{
    static constexpr float kAngles[8] = {0.0f, 45.0f, -45.0f, 90.0f, -90.0f, 135.0f, -135.0f, 180.0f};
    const Battlefield* map = Battlefield::Current();
    for (int32_t r = 1; r <= 24; ++r) {
        for (float angle : kAngles) {
            const float a = (facing + angle) * kRadians;
            const float px = x + static_cast<float>(r) * std::cos(a);
            const float py = y + static_cast<float>(r) * std::sin(a);
            if (std::hypot(other->x - px, other->y - py) <= limit)
                continue;
            if (terrain >= 0 ? (!map || map->TerrainAt(px, py) != terrain) : !CanEnter(px, py, 1))
                continue;
            // Whether the place is free of others, the one stepped away from not counted.
            const float ox = other->x;
            const float oy = other->y;
            other->x = other->y = 9000000.0f;
            const bool crowded = FindCrowdingUnit(px, py, heightAboveGround) != nullptr;
            other->x = ox;
            other->y = oy;
            if (!crowded) {
                *outX = px;
                *outY = py;
                return true;
            }
        }
    }
    return false;
}

void InfantryUnit::ChooseFigureAnimation(int32_t member, int32_t* variant, int32_t* duration, int32_t* count)
{
    // Only what is drawn hangs on this choice, so it draws from the presentation generator and a
    // battle's course never depends on frames.
    const int32_t slot = std::clamp(member, 0, kFigures - 1);
    int32_t figureClass = active ? static_cast<int32_t>(Type().FigureKind(slot)) : 16;
    figureClass = std::clamp(figureClass, 0, kFigureClasses - 1);
    const int32_t pose = std::clamp(static_cast<int32_t>(members[slot].state), 0, kPoses - 1);
    const int32_t n = std::clamp(AnimationCount(pose, figureClass), 1, kVariants);
    const int32_t v = gPresentationRandom.Int(n);
    const int32_t frames = AnimationFrames(pose, figureClass, v);
    if (count)
        *count = n;
    if (variant)
        *variant = v;
    if (duration)
        *duration = frames / 5 + 2 + gPresentationRandom.Int(std::max(1, frames * 4 / 5));
}

void InfantryUnit::MoveUpstairs(bool up)
{
    if (!up)
        return;
    if (gBattle && gBattle->inSetup) {
        heightAboveGround = 1.0f;
        return;
    }
    if (waypointCount > 0) {
        Waypoint& last = waypoints[waypointCount - 1];
        last.height += kStoreyMetres;
        last.upperFloor = 1;
    }
}

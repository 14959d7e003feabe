// Whether a vehicle is hull down to another unit, whether its crew sees out, how conspicuous it
// is and at what distance it is spotted.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "map/Battlefield.h"
#include "map/SightCache.h"
#include "unitkinds/HullDownMemo.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

namespace {

constexpr int32_t kTowedClass = 5;
// The one cover feature that hides a vehicle's hull without closing the line of sight to it.
constexpr int32_t kHullScreenType = 42;
// A vehicle on the move is seen from far off by its dust and noise; a still one from nearer.
constexpr float kMovingSpotRange = 4250.0f;
constexpr float kStandingSpotRange = 2500.0f;

int32_t ListIndexOf(Unit* unit)
{
    return gBattle ? unit->IndexIn(gBattle->UnitList()) : -1;
}

// Whether the vehicle is hull down to the other unit, through the map's sight cache. The pair is
// asked and kept with this vehicle first, so the flag read back is this vehicle's own; the other's
// answer about it is kept beside it for the other to read when it asks back.
bool WorkOutHullDownTo(VehicleUnit& self, Unit& otherUnit)
{
    Unit* other = &otherUnit;
    Battlefield* map = Battlefield::Current();
    const int32_t a = ListIndexOf(&self);
    const int32_t b = ListIndexOf(other);
    bool sight = false;
    float visibility = -1.0f;
    bool known = false;
    if (map && a >= 0 && b >= 0) {
        SightCacheAnswer answer;
        if (map->LookUpSightCache(a, b, answer)) {
            if (!answer.seen)
                return false;
            if (answer.flagsGiven)
                return answer.flag;
            sight = true;
            known = true;
        }
    }
    if (!known) {
        if (map) {
            float distance = 0.0f;
            float seen = 0.0f;
            const bool clear = map->TraceLineOfSight(
                false, true, false, self.x, self.y, self.GetElevation() + self.GetEyeHeightOffset(), other->x,
                other->y, other->GetElevation() + other->GetEyeHeightOffset(), seen, distance);
            sight = clear && seen > 0.0f;
            visibility = seen;
        } else {
            sight = true;
            visibility = 1.0f;
        }
    }
    bool hidden = false;
    bool reverse = false;
    if (sight) {
        hidden = self.IsHullHiddenFrom(other->x, other->y);
        if (VehicleUnit* vehicle = other->AsVehicleUnit())
            reverse = vehicle->IsHullHiddenFrom(self.x, self.y);
    }
    if (map && a >= 0 && b >= 0)
        map->StoreSightCache(a, b, sight, visibility, sight, hidden, reverse);
    return sight && hidden;
}

} // namespace

bool VehicleUnit::IsHullHiddenFrom(float px, float py)
{
    if (hiddenHull)
        return true;
    Battlefield* map = Battlefield::Current();
    if (!map)
        return false;
    const float hp = static_cast<float>(map->GroundHeight(px, py));
    const float hv = static_cast<float>(map->GroundHeight(x, y));
    float visibility = 0.0f;
    float distance = 0.0f;
    if (!map->TraceLineOfSight(true, true, false, px, py, hp, x, y, hv, visibility, distance))
        return false;
    if (visibility == 0.0f)
        return true;
    // A hedge close in front of the vehicle lets the line through yet still screens the lower hull.
    return map->FindCoverObstacle(px, py, hp, x, y, hv) == kHullScreenType;
}

bool VehicleUnit::IsHullDownTo(Unit* other)
{
    if (!other || Type().vehicleClass == kPillboxClass)
        return false;
    if (!HullDownMemo::Keeping())
        return WorkOutHullDownTo(*this, *other);
    const HullDownMemo::Key key = HullDownMemo::KeyOf(*this, *other);
    if (const bool* kept = HullDownMemo::Find(key))
        return *kept;
    const bool hullDown = WorkOutHullDownTo(*this, *other);
    HullDownMemo::Keep(key, hullDown);
    return hullDown;
}

bool VehicleUnit::CanSee(Unit* other)
{
    if (!CanSeeUnit(other, nullptr))
        return false;
    if (!buttonedUp || Type().vehicleClass == kPillboxClass)
        return true;
    if ((gBattle && !gBattle->buttonedViewOption) || (gGameContext ? gGameContext->FogOfWar() : 0) == 0)
        return true;
    // Through the vision slits only what stands out clearly is seen.
    return other->ComputeSpottedLevel(false, this) >= 2;
}

float VehicleUnit::VisibilityBase(bool atTurnStart)
{
    if (atTurnStart)
        return 60.0f;
    if (Type().vehicleClass == kTowedClass)
        return waypointCount > 0 ? 75.0f : 20.0f;
    if (waypointCount == 0 || commandDelay > 0.0f) {
        if (turnSpeed != 0.0f)
            return 120.0f;
        return aimTime == 0.0f ? 60.0f : 90.0f;
    }
    return static_cast<float>(gOrderTypeTable.Row(waypoints[0].orderType).baseVisibility);
}

int32_t VehicleUnit::ComputeSpottedLevel(bool atTurnStart, Unit* viewer)
{
    const int32_t savedCount = waypointCount;
    const float savedX = x;
    const float savedY = y;
    if (atTurnStart) {
        // Judged where the enemy last knew the vehicle to stand, with no orders under way.
        waypointCount = 0;
        if (contactLost) {
            x = lastKnownX;
            y = lastKnownY;
        }
    }
    const VehicleTypeRecord& record = Type();
    const float base = VisibilityBase(atTurnStart);
    float size = std::exp2(0.6f * record.size);
    const int32_t terrain = GetTerrainType();
    if (!hide && (terrain == 20 || terrain == 21 || terrain == 22))
        size *= 0.5f;
    const float f = hiddenHull || record.vehicleClass == kPillboxClass ? 0.5f : 1.0f;
    const int32_t level = ProposeSpottedLevel(base, f * size, viewer);
    waypointCount = savedCount;
    x = savedX;
    y = savedY;
    return level;
}

float VehicleUnit::GetSpottingRange(Unit* viewer)
{
    if (!viewer)
        return 0.0f;
    float v = 0.0f;
    if (!viewer->CanSeeUnit(this, &v))
        return 0.0f;
    const bool moving = speed != 0.0f || (heightAboveGround > 0.0f && heightAboveGround < 1.0f);
    float r = moving ? kMovingSpotRange : kStandingSpotRange;
    r *= 1.6f * v * v - 0.68f * v + 0.08f;
    const int32_t light = gBattle ? gBattle->lightCondition : 1;
    if (light == 3)
        r *= 0.6f;
    else if (light == 0 || light == 2)
        r *= 0.75f;
    if (IsHullDownTo(viewer))
        r *= 0.6f;
    if (Type().vehicleClass == kPillboxClass)
        r *= 0.65f;
    return r;
}

// What a unit can watch beyond its own eye, and the small answers of its sight and state that the
// fire and movement code ask many times a step.
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/UnitNearPoint.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kMortarKind = 4;
// Below this a sight line is too poor to fire along.
constexpr float kPoorSight = 0.47f;

} // namespace

bool Unit::CanObservePoint(float px, float py)
{
    if (CanSeePoint(px, py))
        return true;
    if (GetWeaponKind() == kMortarKind)
        return !observation && FindUnitNearPoint(px, py, side);
    // A headquarters passes on what it sees only while its idle answer (asked with 0) is no: an
    // infantry headquarters busy with an order, any other one that is not hiding.
    return headquarters && !headquarters->IsIdleOrder(0) && headquarters->CanSeePoint(px, py);
}

bool Unit::TerrainPropertyAt(int32_t terrainClass)
{
    return Battlefield::TerrainClassOf(GetTerrainType(), false) == terrainClass;
}

bool Unit::IsHiddenFrom(int32_t terrainClass, bool directed, float px, float py)
{
    if (TerrainPropertyAt(terrainClass))
        return true;
    if (!directed)
        return false;
    const Battlefield* map = Battlefield::Current();
    const float ground = map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f;
    return TraceSightTo(px, py, ground, false, false, false, 0, false, nullptr) < kPoorSight;
}

bool Unit::HasTerrainOrPoorSight(int32_t terrainClass, bool withSight, float px, float py)
{
    if (TerrainPropertyAt(terrainClass))
        return true;
    if (!withSight)
        return false;
    const Battlefield* map = Battlefield::Current();
    const float ground = map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f;
    return TraceSightTo(px, py, ground, false, false, false, 0, false, nullptr) < kPoorSight;
}

bool Unit::IsLastWaypointFlagged()
{
    if (hide)
        return true;
    return waypointCount > 0 && waypoints[waypointCount - 1].hide;
}

int32_t Unit::RollContactCallOut(Unit* other, bool quiet)
{
    if (!other || !other->IsActive())
        return 0;
    if (!active)
        return 1;
    if (kind == kFortification || kind == kAircraft)
        return kind;
    // Two tests are left out here because no kind holds the field they read: a vehicle kind's
    // flag that, on a vehicle without armour facings, would keep its crew from calling out at
    // all; and the other unit's call-out byte, which would turn the call into call 11. With
    // that byte always clear the call is 12 when not quiet and the other is present, else 10.
    const int32_t code = !quiet && other->active ? 12 : 10;
    return RollVoiceSound(code, 70, 0.5f, 1.5f) ? 1 : 0;
}

void Unit::Deactivate()
{
    if (!active)
        return;
    active = 0;
    target = nullptr;
    // A spotter with a fire call pending or running keeps its point, for the fire that outlives
    // it; an idle spotter's point goes with it, as every other unit's does.
    if (!(IsArtillerySpotter() && !(spotterCallIdle && !spotterCallActive)))
        areaTarget = 0;
    waypointCount = 0;
    pendingChange = 1;
    contactLost = refound = 0;
    wantedBarrelElevation = barrelElevation;
    if (spottedLevel == 1)
        spottedLevel = 0;
    casualties = 0;
    casualties = GetRemainingMen();
}

bool Unit::HasAmmunition()
{
    if (!active)
        return false;
    for (int i = 0; i < 6; ++i)
        if (ammunition[i] != 0)
            return true;
    return false;
}

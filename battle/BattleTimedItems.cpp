#include <algorithm>
#include <cmath>
#include <iterator>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/AirUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"
#include "units/fire/RoundBlast.h"

ShotRecord* Battle::AddTimedItem(Unit* shooter, Unit* targetUnit, int32_t delay, SideByte sideByte,
                                 uint8_t listFlag)
{
    auto* record = new ShotRecord;
    record->shooter = shooter;
    record->target = targetUnit;
    record->dueTime = stepClock + delay;
    record->side = sideByte;
    record->listFlag = listFlag;
    timedItems_[listFlag != 0 ? 1 : 0]->Append(record);
    return record;
}

void Battle::BroadcastNoise(int32_t strength, float px, float py)
{
    // The units' reaction to the noise belongs to their kinds; they read the last noise here.
    noiseStrength = static_cast<int32_t>(std::lround(static_cast<float>(strength) * 1.2f));
    noiseX = px;
    noiseY = py;
}

namespace {

// A direct hit's kind names where the round struck and travels in the hit report: the location
// (the turret as 7, so that 0 stays "no hit") and the face above it. A strike on the running gear
// or the gun that was settled where it struck carries face 3: nothing more follows from it. A
// round that came down on a vehicle found near its burst has a plain kind: 3 or 4, the top, or 5,
// the running gear.
constexpr int32_t kTurretHitKind = 7;
constexpr int32_t kFaceShift = 3;
constexpr int32_t kSettledFace = 3;
// The rockets an aircraft fires.
constexpr int32_t kAircraftRockets = 209;

int32_t HitLocationOf(int32_t hitKind)
{
    const int32_t code = hitKind & 7;
    return code == kTurretHitKind ? 0 : code;
}

// The face the report tells: the settled mark is no face of the vehicle, and the label tells
// none for a running-gear or gun hit.
int32_t HitFaceOf(int32_t hitKind)
{
    const int32_t face = (hitKind >> kFaceShift) & 3;
    return face == kSettledFace ? 0 : face;
}

bool IsBuildingCode(int32_t terrain, bool likely)
{
    if (likely)
        return terrain == 21 || terrain == 22 || terrain == 31 || terrain == 32;
    return terrain == 20 || terrain == 30;
}

} // namespace

Unit* Battle::FindUnitHitAt(const ShotRecord* item, float* distance) const
{
    float factor = 0.3f;
    if (item->shotKind == 5)
        factor = 1.5f;
    else if (item->shotKind == 8)
        factor = 1.2f;
    else if (item->weapon == 200)
        factor = 1.4f;
    ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        // Any armoured unit still in the fight, found by the enemy or not.
        if (!unit->IsArmored(0, 0) || !unit->active)
            continue;
        const VehicleTypeRecord* type = unit->VehicleType();
        const float radius = type && type->vehicleClass == 6 ? 3.0f : (type ? type->size : 0.0f) * factor;
        const float d = unit->DistanceToGroundPoint(item->landingX, item->landingY);
        if (d <= radius) {
            if (distance)
                *distance = d;
            return unit;
        }
    }
    return nullptr;
}

void Battle::ResolveTimedItem(ShotRecord* item)
{
    gFiringUnit = item->shooter;
    Battlefield* map = GetBattlefield();

    if (item->marker) {
        if (map)
            map->InvalidateSightCacheNear(item->landingX, item->landingY, item->markRadius);
        gFiringUnit = nullptr;
        return;
    }

    // A round fired at an aircraft that has since left the field (its run over, or shot down)
    // bursts where it was aimed: the aircraft is no longer there to be followed.
    if (item->followsCarrier && item->carrier.unit && item->carrier.unit->kind == Unit::kAircraft) {
        const auto* air = dynamic_cast<const AirUnit*>(item->carrier.unit);
        if (!air || !air->IsOnItsRun())
            item->followsCarrier = 0;
    }

    if (item->followsCarrier) {
        ShotCarrier& carrier = item->carrier;
        Unit* rider = carrier.unit;
        const bool air = rider && rider->kind == Unit::kAircraft;
        if (rider) {
            carrier.x = rider->x;
            carrier.y = rider->y;
            const float ground = map ? static_cast<float>(map->GroundHeight(rider->x, rider->y)) : 0.0f;
            if (item->landingHeight <= ground + 0.1f || air || !map)
                carrier.z = rider->GetElevation();
            else
                carrier.z = static_cast<float>(map->SurfaceHeight(rider->x, rider->y));
        }
        const float oldGround = map ? static_cast<float>(map->GroundHeight(carrier.x, carrier.y)) : 0.0f;
        const bool onGround = std::fabs(carrier.z - oldGround) <= 0.1f;
        carrier.x += carrier.stepX;
        carrier.y += carrier.stepY;
        if (!air && map && carrier.x >= 0.0f && carrier.y >= 0.0f && carrier.x < map->WidthMetres() &&
            carrier.y < map->HeightMetres()) {
            carrier.z = static_cast<float>(onGround ? map->GroundHeight(carrier.x, carrier.y)
                                                    : map->SurfaceHeight(carrier.x, carrier.y));
        }
        item->landingX = carrier.x;
        item->landingY = carrier.y;
        item->landingHeight = carrier.z;
    }

    const float px = item->landingX;
    const float py = item->landingY;
    const int32_t kind = item->shotKind;

    if (item->roundKind == 5) {
        PostMapMarks(px, py, RoundBlastFalloff(item->weapon, 5) * 1.8f);
        if (kind >= 1 && kind <= 5 && map) {
            map->AddImpactEvents(px, py, LandingMarkBlast(kind, item->weapon, 5), false, false, false, 0.0f,
                                 kAxisSide, false);
        }
        gFiringUnit = nullptr;
        return;
    }

    if ((kind == 4 || kind == 5) && map) {
        const int32_t terrain = map->TerrainAt(px, py);
        bool strikes = item->buildingHit != 0;
        if (!strikes && IsBuildingCode(terrain, false))
            strikes = RandomInt(10) < 3;
        else if (!strikes && IsBuildingCode(terrain, true))
            strikes = RandomInt(10) < 6;
        if (strikes) {
            item->carrier.z += 6.0f;
            item->carrier.buildingHit = 1;
            if (item->followsCarrier)
                item->landingHeight = item->carrier.z;
            else
                item->landingHeight += 6.0f;
            item->buildingHit = 1;
        }
    }

    hitReportCount = 0;
    std::fill(std::begin(hitReportFlags), std::end(hitReportFlags), uint8_t{0});
    // The round's target here is the vehicle it struck (the firing code names it on a hit roll),
    // not whatever its shooter aimed at: a round that missed its mark strikes nothing, and only a
    // strike is reported over the vehicle in the replay.
    Unit* target = item->struckUnit;
    Unit* hit = nullptr;
    int32_t hitKind = 0;
    int32_t menBefore = 0;
    // Rounds that fall on their mark (lobbed, thrown, dropped, or an aircraft's rockets) strike
    // whatever armour they come down beside; no hit roll names a struck vehicle for them. A round
    // fired from the air is the one that comes down from above.
    const bool fromAbove = item->airShooter != 0;
    const bool search = kind == 4 || kind == 5 || kind == 8 || item->weapon == 200 ||
                        (fromAbove && item->weapon == kAircraftRockets && !target);
    if (search) {
        hit = FindUnitHitAt(item, nullptr);
        if (hit) {
            menBefore = hit->GetRemainingMen();
            hitKind = RandomInt(3) == 0 ? 3 : 4;
        }
    } else if (target) {
        hit = target;
        menBefore = target->GetRemainingMen();
        if (fromAbove && kind == 3) {
            if (RandomInt(2) == 0)
                hitKind = 5;
            else
                hitKind = RandomInt(3) == 0 ? 3 : 4;
        } else {
            hitKind = TestDirectHit(item, target);
        }
    }
    if (hitKind != 0 && hit)
        ApplyDirectHit(item, hit, hitKind);

    // A round the search found on a vehicle has no struck unit of its own: it is reported when its
    // shooter aimed it at a unit (a charge thrown at a tank, a mortar bomb laid on one), over the
    // vehicle it came down on. That report is how the replay tells a demolition ("Hit").
    Unit* reported = search ? (item->target && hitKind != 0 ? hit : nullptr) : target;
    if (reported && kind != 6 && kind != 7) {
        BattleEvent* report = AddEvent(10);
        report->kind = BattleEvent::EventUnitAction;
        report->x = px;
        report->y = py;
        report->height = item->landingHeight;
        report->actionUnit = hitKind != 0 && hit ? hit : reported;
        const int32_t menLost =
            hitKind != 0 && hit && hit->active ? std::max(menBefore - hit->GetRemainingMen(), 0) : 0;
        // The replay's label over the vehicle reads these places as where the round struck (the
        // location, the face), how far it went in, and the crew it cost.
        report->actionValues[0] = static_cast<uint8_t>(HitLocationOf(hitKind));
        report->actionValues[1] = static_cast<uint8_t>(HitFaceOf(hitKind));
        report->actionValues[2] = static_cast<uint8_t>(std::clamp(hitReportCount, 0, 255));
        report->actionValues[3] = static_cast<uint8_t>(std::min(menLost, 255));
        // Six of the report's flags travel with the event; the seventh place says a demolition.
        for (int i = 0; i < 6; ++i)
            report->actionFlags[i] = hitReportFlags[i];
        report->actionFlags[6] = kind == 8 ? 1 : 0;
    }

    ApplyItemBlast(item);

    const bool marks = (kind >= 1 && kind <= 5) || kind == 8;
    if (marks && !item->buildingHit && hitKind == 0 && map) {
        const float size = LandingMarkBlast(kind, item->weapon, item->roundKind);
        if (size > 0.0f)
            map->AddImpactEvents(px, py, size, false, false, false, 0.0f, kAxisSide, false);
    }
    gFiringUnit = nullptr;
}

int32_t Battle::TestDirectHit(ShotRecord* item, Unit* unit)
{
    auto* vehicle = dynamic_cast<VehicleUnit*>(unit);
    if (!vehicle || !item)
        return 0;
    int32_t face = 0;
    bool hits = false;
    const int32_t location = vehicle->ChooseDirectHitLocation(item, &face, &hits);
    const int32_t code = location == 0 ? kTurretHitKind : location;
    return code | ((hits ? face : kSettledFace) << kFaceShift);
}

void Battle::ApplyDirectHit(ShotRecord* item, Unit* unit, int32_t hitKind)
{
    auto* vehicle = dynamic_cast<VehicleUnit*>(unit);
    if (!vehicle || !item)
        return;
    const int32_t code = hitKind & 7;
    const int32_t face = (hitKind >> kFaceShift) & 3;
    if (face == kSettledFace)
        return;
    if (code == 5) {
        // A round coming down on the running gear.
        vehicle->RollSubsystemDamage(VehicleUnit::ShotDamageValue(item), 5, 1.0f);
        return;
    }
    vehicle->ResolveDirectHit(item, code == kTurretHitKind ? 0 : code, face);
}

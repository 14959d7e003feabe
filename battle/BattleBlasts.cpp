// A landing round's blast on the units and the map objects around its point.
#include <cmath>

#include "battle/Battle.h"
#include "battle/ShotRecord.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/Unit.h"
#include "units/VehicleRoof.h"
#include "units/fire/RoundBlast.h"

// What one blast hands to each unit it visits.
struct BlastContext {
    // A: friendly units are hit too; B: passed on to the sight test; C: the unit that fired is
    // spared; D: distance grows behind cover; E: unarmed infantry is reached by two samples;
    // F: cover is measured from the point instead of the start; G: vehicles only.
    bool a = true;
    bool b = true;
    bool c = false;
    bool d = true;
    bool e = true;
    bool f = true;
    bool g = false;
    // The hit's second argument: extra casualty draws of the hit rules.
    int32_t value = 0;
    // Metres; -1 for a blast along the line of fire.
    float radius = 0.0f;
    int32_t strength = 0;
    int16_t exposureMode = 0;
    ShotRecord* item = nullptr;
};

namespace {

constexpr float kDirectionalBlast = -1.0f;
// The scenario's setting A at which a direct-fire blast, and half of the blasts of shot kind 8,
// reach the firer's own nearby units as well as the enemy's (the setting under which the cover
// rules also count the ground as bare). It is the setting's default.
constexpr int32_t kHardCondition = 3;

bool IsFlyingBomb(int32_t weapon)
{
    return weapon == 193 || weapon == 195 || weapon == 197 || weapon == 198 || weapon == 199 ||
           weapon == 200 || weapon == 201;
}

// The hit's extra draws and the second factor, from the strength that reaches the point. Kept in
// one place: a blast of strength 64 gives one extra draw, 256 two, at most ten; the second factor
// is a per-draw chance the hit rules read from the item.
void BlastHitValues(const ShotRecord& item, float strength, int32_t* value, float* secondFactor)
{
    const float root = std::sqrt(std::max(strength, 0.0f));
    float factor = root * 0.0004f;
    switch (item.shotKind) {
    case 1:
        factor *= 2.5f;
        break;
    case 9:
        factor = 0.01f;
        break;
    case 6:
        factor = 0.3f;
        break;
    case 0:
    case 7:
        factor = 0.0f;
        break;
    default:
        break;
    }
    const Unit* shooter = item.shooter;
    if (shooter && shooter->kind == Unit::kInfantry) {
        const InfantryTypeRecord* type = gInfantryTypeTable.Find(shooter->typeIndex);
        if (type && (type->flags & 64) != 0)
            factor = 0.75f;
    }
    *secondFactor = factor;
    *value = item.shotKind == 0 || item.shotKind == 7 ? 0 : std::min(static_cast<int32_t>(root / 8.0f), 10);
}

bool SameSide(SideByte a, SideByte b)
{
    return a == b;
}

float Distance3(float x1, float y1, float z1, float x2, float y2, float z2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float dz = z2 - z1;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

void Battle::ApplyItemBlast(ShotRecord* item)
{
    // Direct fire has no round to burst: small arms fire with weapon "none" (221), whose round
    // strength is 0, and canister is turned into direct fire with a strength from its calibre.
    // Both carry the strength the fire rules gave the shot (its attack value), which is what
    // reaches the men around the point; a round's own strength would make every rifle and
    // machine-gun burst harmless.
    const float strength =
        item->shotKind == 0 ? item->attackValue : RoundBlastStrength(item->weapon, item->roundKind);
    BlastContext context;
    context.item = item;
    float s = strength;
    bool hitsMap = true;
    auto asBursting = [&]() {
        SuppressUnitsNear(item->landingX, item->landingY,
                          static_cast<float>(static_cast<int32_t>(165.0f * s)));
        context.radius = RoundBlastFalloff(item->weapon, item->roundKind);
        // A gun's round that struck a vehicle spends its burst on the plate: little of it
        // reaches the men and vehicles around. The vehicle the round struck counts here, as in
        // the visit below, not the unit the gun aimed at.
        if (item->shotKind == 1)
            context.radius *= item->struckUnit ? 0.2f : 0.75f;
    };
    switch (item->shotKind) {
    case 0:
        context.c = true;
        context.a = settingA == kHardCondition;
        context.d = false;
        context.f = false;
        context.exposureMode = 2;
        context.radius = item->roundKind == 4 ? kDirectionalBlast : 25.0f;
        if (item->special) {
            if (context.radius > 0.0f)
                context.radius *= 2.0f;
            s *= 0.5f;
        }
        hitsMap = false;
        break;
    case 1:
    case 2:
    case 3:
    case 9:
        context.c = true;
        asBursting();
        break;
    case 4:
    case 5:
        asBursting();
        break;
    case 6:
        context.a = context.b = context.d = false;
        context.c = true;
        context.exposureMode = 1;
        context.radius = 7.5f;
        hitsMap = false;
        break;
    case 7:
        context.a = context.d = context.f = false;
        context.exposureMode = 2;
        context.radius = 0.01f;
        hitsMap = false;
        break;
    case 8:
        context.c = true;
        if (IsFlyingBomb(item->weapon)) {
            context.a = false;
            context.g = true;
            hitsMap = false;
        } else {
            context.a = settingA == kHardCondition && RandomInt(2) != 0;
        }
        asBursting();
        break;
    default:
        asBursting();
        break;
    }
    context.strength = static_cast<int32_t>(s);
    BlastHitValues(*item, s, &context.value, &item->secondFactor);

    ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i)
        ApplyBlastToUnit(static_cast<Unit*>(units.GetAt(i)), context);

    Battlefield* map = GetBattlefield();
    if (hitsMap && map) {
        const bool doubled = item->shotKind == 8 && (item->weapon == 194 || item->weapon == 196);
        map->ForEachMapObjectAt(doubled ? strength * 2.0f : strength, item->landingX, item->landingY);
    }
}

void Battle::ApplyBlastToUnit(Unit* unit, BlastContext& context)
{
    ShotRecord* item = context.item;
    // The round's target is the unit it struck outright, already dealt with by the direct-hit
    // rules, so it is not hit twice. A unit the shooter aimed at and missed is reached by the
    // blast like any other: skipping the aimed-at unit would spare every squad from the rifles,
    // mortars and guns fired at it, and every tank from a shell landing beside it or a charge
    // thrown at it (whose charge rule reads the aimed-at unit, `ShotRecord::target`).
    if (unit == item->struckUnit || !unit->IsPresent() || unit->IsPassenger(true))
        return;
    if (context.g && unit->kind != Unit::kVehicle)
        return;
    Unit* firing = item->shooter ? item->shooter : item->carrier.unit;
    const bool affected = (context.a && !(context.c && unit == firing)) || !SameSide(unit->side, item->side);
    if (!affected)
        return;

    const float unitHeight = unit->GetElevation();
    if (context.radius == kDirectionalBlast) {
        const float heading = HeadingDegrees(item->landingX - item->startX, item->landingY - item->startY);
        const float b = RelativeBearing(heading, item->startX, item->startY, unit->x, unit->y, true);
        if (b > 7.5f)
            return;
        float s = (7.5f - b) * 0.13333f * static_cast<float>(context.strength);
        const float d =
            Distance3(item->startX, item->startY, item->startHeight, unit->x, unit->y, unitHeight);
        if (d >= 250.0f)
            return;
        if (d > 50.0f)
            s = 2500.0f / (d * d) * s;
        if (unit->TraceSightTo(item->startX, item->startY, item->startHeight, false, context.b, false,
                               item->shotKind, false, nullptr) > 0.0f)
            unit->TakeHit(s, context.value, item);
        return;
    }

    float d = Distance3(item->landingX, item->landingY, item->landingHeight, unit->x, unit->y, unitHeight);
    float s = static_cast<float>(context.strength);
    if (item->shotKind == 7) {
        if (unit->kind == Unit::kInfantry) {
            // A gun or team with no one left has no one to hit.
            const int32_t men = unit->GetRemainingMen();
            if (men <= 0)
                return;
            s /= static_cast<float>(men);
        } else if (unit->kind == Unit::kVehicle) {
            const VehicleTypeRecord* type = unit->VehicleType();
            const bool openTop = type && IsOpenTopped(*type);
            s *= unit->IsArmored(0, 0) && !openTop ? 0.4f : 0.1f;
        } else {
            s = 0.0f;
        }
    }

    if (context.d || context.exposureMode > 0) {
        float e = 1.0f;
        if (unit->kind != Unit::kFortification) {
            const float fx = context.f ? item->landingX : item->startX;
            const float fy = context.f ? item->landingY : item->startY;
            const float fz = context.f ? item->landingHeight : item->startHeight;
            e = unit->TraceSightTo(fx, fy, fz, false, context.b, false, item->shotKind, false, nullptr);
        }
        if (!(e > 0.0f))
            return;
        if (context.exposureMode == 1 && e != 1.0f)
            e = std::pow(e, 0.4f);
        if (e < 1.0f && item->softCover)
            e = std::sqrt(e);
        if (context.d)
            d = e < 1.0f ? d / std::sqrt(e) : d / std::pow(e, 0.33f);
        if (context.exposureMode != 0)
            s *= e;
    }

    if (context.e && unit->kind == Unit::kInfantry && !unit->HasWeapon(0)) {
        float nearSample = s;
        float farSample = s;
        ScaleByRangeFalloff(nearSample, std::max(d - 5.0f, 0.0f), context.radius);
        ScaleByRangeFalloff(farSample, d + 5.0f, context.radius);
        s = 0.5f * (nearSample + farSample);
    } else {
        ScaleByRangeFalloff(s, d, context.radius);
    }

    if (d <= context.radius)
        unit->TakeHit(s, context.value, item);
    else if (d <= 2.0f * context.radius)
        unit->TakeNearMiss(); // the near miss
}

bool Battle::IsTargetNear(Unit* unit, Unit* other)
{
    if (SameSide(unit->side, other->side) || !unit->active || unit->IsCaptured() ||
        unit->GetVisibleStatus(false) < 1)
        return false;
    float ax = 0.0f;
    float ay = 0.0f;
    float ah = 0.0f;
    unit->GetApparentPosition(&ax, &ay, &ah);
    const float dx = ax - other->areaX;
    const float dy = ay - other->areaY;
    return std::sqrt(dx * dx + dy * dy) <= 50.0f;
}

// How much fire an infantry unit delivers, how its fire is bent by the target's bearing and its
// orders, how visible and how well concealed it is, how far off it can be spotted, and how fast
// it turns.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapItemLookup.h"
#include "map/SightCache.h"
#include "opponent/Distance.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/fire/FireFactors.h"
#include "units/sight/SightLineMemo.h"

bool gSightCacheTrace = false;

bool gSimplifiedFire = false;

bool SimplifiedFireRules()
{
    // No option of the game chooses it: the fog-of-war setting is only about what a player sees,
    // and reading it here took all rifle fire on the move away from a player who turned it off.
    return gSimplifiedFire;
}

namespace {

constexpr uint32_t kSpecialWeapon = 188;

// How much of a man the ground lets a watcher see, by terrain type.
constexpr float kConcealment[63] = {
    0.75f, 0.65f, 0.5f,  0.5f,  0.75f, 0.44f, 0.24f, 0.15f, 0.09f, 0.7f,  1.0f,  0.76f, 0.76f,
    0.9f,  1.0f,  1.0f,  0.0f,  0.7f,  0.0f,  0.65f, 0.33f, 0.18f, 0.18f, 0.6f,  0.53f, 0.28f,
    0.24f, 0.75f, 0.65f, 0.5f,  0.33f, 0.18f, 0.18f, 0.6f,  0.53f, 0.28f, 1.0f,  1.0f,  1.0f,
    1.0f,  1.0f,  0.75f, 0.95f, 0.75f, 0.75f, 0.2f,  0.16f, 0.12f, 0.2f,  0.12f, 1.0f,  1.0f,
    1.0f,  1.0f,  1.0f,  0.0f,  1.0f,  1.0f,  1.0f,  0.0f,  1.0f,  1.0f,  0.0f};

// How an order exposes the men, by its exposure class 0..6.
constexpr float kExposure[7] = {0.8f, 1.0f, 1.4f, 2.3f, 5.5f, 6.5f, 0.0f};

bool IsMovingOnOrders(const Unit& unit)
{
    return unit.waypointCount >= 2 || (unit.waypointCount == 1 && unit.waypoints[0].orderType != 17);
}

bool IsBuildingType(int32_t terrain)
{
    return terrain >= 45 && terrain <= 50;
}

int32_t ListIndex(const Unit* unit)
{
    return gBattle ? gBattle->UnitList().IndexOf(unit) : -1;
}

} // namespace

float InfantryTerrainConcealment(int32_t terrain)
{
    return terrain >= 0 && terrain < 63 ? kConcealment[terrain] : 1.0f;
}

float InfantryLongRangeFactor(float range)
{
    if (range <= 300.0f)
        return 1.0f;
    if (range > 1500.0f)
        return 1.4f;
    return 0.79212f + 0.00077576f * range - 2.494e-7f * range * range;
}

int32_t InfantryUnit::SightOrderIndex() const
{
    // A unit still setting up its weapon is seen as one that has just stopped.
    if (orderType == 0 && nextShotDelay < 0.0f)
        return 1;
    return static_cast<int32_t>(orderType);
}

int32_t InfantryUnit::GetOpticsClass()
{
    return GetHeavyWeaponCode();
}

int32_t InfantryUnit::GetHeavyWeaponCode()
{
    if (GetNationCode() != 0)
        return 0;
    int32_t weapon = kNoWeapon;
    GetWeapon(&weapon, nullptr, 0);
    if (weapon == kNoWeapon)
        return 0;
    const WeaponRecord& record = gWeaponTable.Row(weapon);
    return (record.kind == 2 || record.kind == 3) && record.calibre > 70.0f ? 5 : 0;
}

bool InfantryUnit::HasOptics()
{
    if (IsSplittableSquad() || parentVehicle || IsGenericInfantryType())
        return false;
    if (IsHeadquarters(nullptr))
        return true;
    const int32_t k = GetWeaponKind();
    return k != 1 && k != 9 && k != 6;
}

int32_t InfantryUnit::OpticsCode() const
{
    return Type().opticsCode;
}

bool InfantryUnit::HasDemoCharges() const
{
    return Type().demolition != 0;
}

bool InfantryUnit::CanObserve(Unit*)
{
    return CanUseOptics();
}

bool InfantryUnit::CanUseOptics()
{
    return !IsMovingOnOrders(*this) && HasOptics() && GetMoraleState() < 4 && !IsCaptured();
}

bool InfantryUnit::IsFiringFromBuilding()
{
    return GetWeaponKind() == 1 && IsBuildingType(GetTerrainType());
}

float InfantryUnit::GetAttackValue(float range, int32_t* bestClass, bool assault, bool scaleByQuality)
{
    const InfantryTypeRecord& type = Type();
    int32_t best = 0;
    int32_t mode = 4;
    if (!assault) {
        mode = static_cast<int32_t>(CurrentOrder().fireMode);
        // Riflemen on the move cannot fire to any effect; only the fastest units shoot as they go.
        if ((speed != 0.0f && type.speedClass != 4) || mode == 0) {
            if (bestClass)
                *bestClass = 0;
            return 0.0f;
        }
    }
    float value = 0.0f;
    if (!SimplifiedFireRules()) {
        for (int slot = kMemberSlots - 1; slot >= 0; --slot) {
            const auto arm = static_cast<int32_t>(memberSmallArms[slot]);
            const float p = SmallArmFirepowerAtRange(arm, range, mode);
            if (p <= 0.0f)
                continue;
            value += static_cast<float>(memberCounts[slot]) * p;
            int32_t armClass = static_cast<int32_t>(gSmallArmTable.Row(arm).armClass);
            if (armClass == 4 || armClass == 5)
                armClass = 0;
            best = std::max(best, armClass);
        }
        if (!assault)
            value *= static_cast<float>(type.fireRate) / 60.0f;
    } else {
        value = SmallArmFirepowerAtRange(1, range, mode) * static_cast<float>(GetRemainingMen());
        if (!assault)
            value *= 0.183333f;
    }
    if (scaleByQuality)
        value = ScaleByQuality(value, true);
    // Machine guns fired from a prepared defence reach well beyond rifle range.
    // The side code names the attacker by side number.
    const bool defending = gBattle && !gBattle->Attacks(SideNumberOf(side));
    if (range > 300.0f && best > 1 && type.speedClass < 3 && !observation && defending)
        value *= InfantryLongRangeFactor(range);
    if (bestClass)
        *bestClass = best;
    return value;
}

void InfantryUnit::ApplyFireModifiers(Unit* observed, float* fire, float* second)
{
    Unit::ApplyFireModifiers(observed, fire, second);
    const OrderTypeRecord& order = CurrentOrder();
    const bool narrow = order.moraleCallFlag != 0;
    if (observed) {
        const float b = RelativeBearingToUnit(observed, false, true);
        if (b > 40.0f && b < 125.0f) {
            if (b >= 60.0f)
                *fire *= narrow ? 0.25f : 0.5f;
        } else if (b >= 125.0f) {
            *fire *= narrow ? 0.0f : 0.25f;
        } else if (b <= 20.0f && CanUseOptics()) {
            const bool vehicle = observed->kind == kVehicle;
            if ((vehicle && !observed->immobilised) || !TerrainPropertyAt(vehicle ? 1 : 0))
                *fire *= observed->kind == kInfantry && observed->IsIdleOrder(0) ? 2.0f : 4.0f;
        }
    }
    if (parentVehicle)
        *fire *= 0.3f;
    *second *= order.fireFactorA;
    *fire *= order.fireFactorB;
}

int32_t InfantryUnit::ComputeSpottedLevel(bool atTurnStart, Unit* viewer)
{
    return GetVisibilityLevel(atTurnStart, viewer);
}

int32_t InfantryUnit::GetVisibilityLevel(bool atTurnStart, Unit* viewer)
{
    const uint32_t savedOrder = orderType;
    const float savedX = x;
    const float savedY = y;
    float v = 20.0f;
    if (atTurnStart || !active) {
        orderType = 0;
        if (atTurnStart && contactLost) {
            x = lastKnownX;
            y = lastKnownY;
        }
    } else {
        int32_t index = SightOrderIndex();
        if (gBattle && gBattle->IsStarted()) {
            if (!IsEffective() && gOrderTypeTable.Row(index).retreatFlag < 2)
                index = 4;
            if (index == 0 && spottedLevel > 1)
                index = 1;
        } else {
            index = 0;
        }
        orderType = static_cast<uint32_t>(index);
        v = static_cast<float>(gOrderTypeTable.Row(index).baseVisibility);
    }

    const InfantryTypeRecord& type = Type();
    float s = 1.0f;
    const bool tall = type.weapon != static_cast<uint32_t>(kNoWeapon) &&
                      gWeaponTable.Row(static_cast<int32_t>(type.weapon)).antiAircraft != 0;
    switch (type.sizeClass) {
    case 2:
        s = 1.2f;
        break;
    case 3:
        s = 1.3f;
        break;
    case 4:
        s = 1.4f;
        break;
    case 5:
        s = 1.5f;
        break;
    case 6:
    case 7:
        s = 1.6f;
        break;
    case 8:
        s = tall ? 2.5f : 1.7f;
        break;
    case 9:
        s = tall ? 2.8f : 1.9f;
        break;
    case 10:
        s = 3.0f;
        break;
    default:
        s = HasWeapon188() ? 0.333f : 1.0f;
        break;
    }
    if (s > 1.0f && !observation && !firedThisStep) {
        const int32_t terrain = GetTerrainType();
        // Tall grain and the like hide even a gun that has not given itself away.
        if (terrain == 20 || terrain == 21 || terrain == 22)
            s = std::sqrt(s);
    }
    const auto q = static_cast<float>(8 - GetLevelFor(2));
    const float g = 0.0105f * q * q + 0.033333f * q + 0.42f;
    const int32_t level = ProposeSpottedLevel(g * g * v, s * g, viewer);
    orderType = savedOrder;
    x = savedX;
    y = savedY;
    return level;
}

float InfantryUnit::GetSpottingRange(Unit* viewer)
{
    if (!viewer)
        return 0.0f;
    Battlefield* map = Battlefield::Current();
    const int32_t a = ListIndex(viewer);
    const int32_t b = ListIndex(this);
    const bool canCache = map && map->SightCacheEnabled() && a >= 0 && b >= 0;
    SightCacheAnswer answer;
    const bool cached = canCache && map->LookUpSightCache(a, b, answer);
    if (cached && !answer.seen)
        return 0.0f;

    float raw = cached ? answer.visibility : 0.0f;
    // Only a pair already in the cache reads its raw visibility back instead of tracing the line.
    gSightCacheTrace = cached;
    float vis = TraceSightTo(viewer->x, viewer->y, viewer->GetElevation(), false, false, true,
                             spottedLevel < 2 ? 0 : 2, true, &raw);
    gSightCacheTrace = false;

    // The haze is worked out again on a cached sighting too: the pair stands where it stood when
    // the entry was made, so the range comes out the same whichever of the two asks first.
    float attenuation = 1.0f;
    if (vis > 0.0f) {
        // An unset or meaningless haze factor is clear air.
        float haze = gBattle ? gBattle->visibilityFactor : 1.0f;
        if (!(haze > 0.0f && haze <= 1.0f))
            haze = 1.0f;
        const float d = Distance3D(viewer->x, viewer->y, viewer->GetElevation(), x, y, GetElevation());
        attenuation = std::pow(haze, 0.5f * d);
        if (attenuation < 0.3f)
            vis = attenuation = 0.0f;
    }
    if (canCache && !cached)
        map->StoreSightCache(a, b, vis > 0.0f, raw, false, false, false);
    if (vis <= 0.0f)
        return 0.0f;

    const float v = vis * std::sqrt(attenuation);
    int32_t mode = gOrderTypeTable.Row(SightOrderIndex()).sightingMode;
    if (mode == 1 && spottedLevel > 0 && HasFiringWeapon(false, false))
        mode = 2;
    float range = 0.0f;
    switch (mode) {
    case 1:
        range = 276.8f * v * v + 168.8f * v - 2.696f;
        break;
    case 3:
        range = 536.9f * v * v + 223.5f * v + 4.643f;
        break;
    case 4:
        range = -19.36f * v * v + 810.7f * v + 85.58f;
        break;
    default:
        range = 375.2f * v * v + 252.0f * v + 1.61f;
        break;
    }
    const int32_t light = gBattle ? gBattle->lightCondition : 1;
    if (light == 3)
        range *= 1.0f / 3.0f;
    else if (light == 0 || light == 2)
        range *= 2.0f / 3.0f;
    range *= 1.1414f - 0.1f * std::sqrt(static_cast<float>(std::max(GetLevelFor(2), 0)));
    if (Type().weapon == kSpecialWeapon)
        range *= 0.4f;
    return std::max(range, 10.0f);
}

float InfantryUnit::TraceSightTo(float px, float py, float height, bool orderFactor, bool blastMode,
                                 bool halfTerrain, int32_t shotKind, bool keepRaw, float* rawVisibility)
{
    Battlefield* map = Battlefield::Current();
    float vis = 1.0f;
    if (!gSightCacheTrace) {
        if (map) {
            float reached = 0.0f;
            const bool clear = SightLineMemo::Trace(*map, px, py, blastMode ? height + 10.0f : height, x, y,
                                                    GetElevation(), vis, reached);
            if (!clear)
                vis = 0.0f;
        }
        if (rawVisibility)
            *rawVisibility = vis;
        if (vis <= 0.0f)
            return 0.0f;
    } else {
        vis = rawVisibility ? *rawVisibility : 0.0f;
    }
    if (IsPassenger(false))
        return blastMode ? 1.5f : 1.0f;

    const int32_t terrain = GetTerrainType();
    float c = InfantryTerrainConcealment(terrain);
    if (blastMode) {
        if (terrain == 26)
            c = (2.0f * c + 1.0f) * 0.33333f;
        else if (!IsBuildingType(terrain))
            c = (c + 1.0f) * 0.5f;
        return 1.7f * c + 0.005f;
    }
    vis = std::max(vis, 0.3f);
    if (!keepRaw)
        vis = (vis - 0.3f) * 0.4f + 0.72f;
    if (shotKind != 0 && shotKind != 7 && terrain >= 5 && terrain <= 8) {
        const GroundMark* mark = map && DistanceToGroundPoint(px, py) <= 3.0f
                                     ? FindMapItemNear(map->GroundMarks(), px, py)
                                     : nullptr;
        if (mark && mark->discoverable)
            c = 1.0f;
        else if (halfTerrain)
            c = (c + 1.0f) * 0.5f;
    }
    const OrderTypeRecord& order = gOrderTypeTable.Row(SightOrderIndex());
    const int32_t feature = map ? map->FindCoverObstacle(px, py, height, x, y, GetElevation()) : -1;
    switch (feature) {
    case 41:
        c = std::min(0.9f * c, 0.3f);
        break;
    case 42:
        c = !order.sightFlag || terrain == 42 ? std::min(c, 0.3f) : 0.0f;
        break;
    case 43:
    case 44:
        c = std::min(0.95f * c, 0.6f);
        break;
    default:
        break;
    }
    if (orderFactor) {
        const int32_t exposure = order.exposure;
        vis *= exposure >= 0 && exposure < 7 ? kExposure[exposure] : 1.0f;
    }
    return vis * c + 0.005f;
}

float InfantryUnit::GetTurnRate()
{
    const InfantryTypeRecord& type = Type();
    const int32_t morale = GetMoraleState();
    const bool firing = HasFiringWeapon(true, false);
    float rate = 0.0f;
    if (IsMovingOnOrders(*this)) {
        // Men turn at the pace of what they do this step, not of the order plotted for them: a
        // shaken squad on a plain move creeps and swings round as carefully as sneaking men, and
        // routed men ordered to sneak run and turn as runners do.
        constexpr uint32_t kCarefulOrder = 2;
        if (firing)
            rate = 10.0f;
        else if (orderType == kCarefulOrder)
            rate = morale > 4 ? 80.0f : 60.0f;
        else
            rate = morale > 4 ? 140.0f : 120.0f;
    } else {
        const int32_t k = firing ? GetWeaponKind() : -1;
        if (k == 2 || k == 3) {
            const WeaponRecord& weapon = gWeaponTable.Row(GetWeaponIndex());
            const auto s = static_cast<float>(type.sizeClass);
            if (weapon.barrels == 2) {
                rate = 0.333f * s * s - 8.33f * s + 58.0f;
            } else {
                switch (type.sizeClass) {
                case 2:
                case 3:
                    rate = 10.0f;
                    break;
                case 4:
                    rate = 9.0f;
                    break;
                case 5:
                    rate = 4.0f;
                    break;
                case 6:
                case 7:
                    rate = 2.5f;
                    break;
                case 8:
                    rate = 1.5f;
                    break;
                case 9:
                    rate = 0.7f;
                    break;
                default:
                    rate = 0.5f;
                    break;
                }
                if (weapon.barrels != 0)
                    rate *= 3.0f;
            }
        } else if (k == 4) {
            rate = 10.0f;
        } else {
            // The type's speed class: men held where they stand still swing round as fast as
            // their kind.
            const uint32_t speedClass = type.speedClass;
            rate = morale >= 5 ? 60.0f : speedClass <= 2 ? 15.0f : speedClass == 3 ? 30.0f : 40.0f;
        }
    }
    // A gun short of hands is swung round more slowly.
    if (casualties > 0 && type.speedClass == 1) {
        const int32_t starting = GetStartingMen();
        if (starting > 0)
            rate *= static_cast<float>(std::max(GetRemainingMen(), 0)) / static_cast<float>(starting);
    }
    return rate * 0.025f;
}

// An infantry unit's pace over the ground, the fatigue that movement builds and rest takes off,
// the drift of its figures, and its coming onto the field.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "battle/Operation.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"

float gSpeedProbeX = 0.0f;
float gSpeedProbeY = 0.0f;
bool gCheckUnitAhead = false;

namespace {

constexpr float kRadians = 0.0174533f;
constexpr float kMphToMetresPerSecond = 0.4473f;
constexpr float kSecondsPerStep = 0.025f;
constexpr int32_t kImmobileGunClass = 9;
constexpr uint32_t kTiresFasterFlag = 1;

// Miles per hour on foot by pace (1..4) and speed class (2..4); pace 3 is for the fast only.
constexpr float kFootSpeeds[4][3] = {
    {0.294f, 0.672f, 1.05f},
    {2.1f, 3.2f, 3.2f},
    {0.001f, 0.001f, 4.7952f},
    {3.2f, 5.6f, 8.0f},
};

} // namespace

InfantryTerrainFactor InfantryTerrainSpeedFactor(int32_t t, int32_t speedClass, bool unarmed,
                                                 int32_t groundCondition)
{
    const bool gun = speedClass == 1;
    switch (t) {
    case 0:
    case 4:
    case 16:
    case 18:
    case 55:
    case 59:
        return {1.0f, 2.0f};
    case 1:
        return {0.8f, 1.5f};
    case 28:
        return {0.3f * 0.8f, 1.5f};
    case 2:
    case 3:
    case 15:
    case 20:
        return {1.0f, 1.0f};
    case 29:
    case 30:
        return {0.3f, 1.0f};
    case 22:
        return {1.0f, 0.8f};
    case 32:
        return {0.3f, 0.8f};
    case 21:
        return {0.6f, 0.5f};
    case 31:
        return {0.3f * 0.6f, 0.5f};
    case 13:
    case 14:
    case 17:
    case 51:
    case 52:
    case 53:
    case 54:
    case 56:
    case 57:
    case 58:
        return {1.111f, 2.0f};
    case 27:
        return {0.3f, 2.0f};
    case 23:
        return {0.7f, 2.0f};
    case 33:
        return {0.3f * 0.7f, 2.0f};
    case 24:
        return {0.6f, 1.0f};
    case 34:
        return {0.3f * 0.6f, 1.0f};
    case 5:
    case 25:
        return {0.4f, 1.0f};
    case 35:
        return {0.3f * 0.4f, 1.0f};
    case 6:
    case 8:
        return {0.3f, 1.0f};
    case 7:
        return {0.25f, 1.0f};
    case 46:
        return {unarmed ? 0.75f : -1.0f, 1.0f};
    case 45:
    case 47:
    case 48:
    case 49:
        return {unarmed ? 0.5f : -1.0f, 1.0f};
    case 40:
        if (!unarmed)
            return {-1.0f, 2.0f};
        return {groundCondition == 7 || groundCondition == 8 ? 0.9f : 0.6f, 2.0f};
    case 9:
    case 26:
        return {gun ? -1.0f : 0.286f, 0.25f};
    case 38:
        // A gun dragged through this ground barely moves: a tenth of its pace.
        return {gun ? 0.1f : 0.25f, 1.0f};
    case 39:
        return {gun ? -1.0f : 0.1f, 1.0f};
    case 43:
        return {gun ? 0.05f : 0.2f, 1.0f};
    case 19:
    case 42:
    case 44:
        return {gun ? -1.0f : 0.2f, 1.0f};
    case 41:
        return {gun ? -1.0f : 0.025f, 1.0f};
    case 10:
    case 11:
    case 12:
        return {gun ? -1.0f : 0.035f, 1.0f};
    case 36:
    case 37:
    case 50:
    case 60:
    case 61:
        return {-1.0f, 1.0f};
    default:
        // Codes above 61 are open ground; so is anything the table does not name.
        return {1.0f, 2.0f};
    }
}

namespace {

float GunBaseSpeed(int32_t weightClass)
{
    switch (weightClass) {
    case 4:
        return 1.26f;
    case 5:
        return 0.945f;
    case 6:
        return 0.63f;
    case 7:
        return 0.42f;
    case 8:
        return 0.21f;
    default:
        return 1.68f;
    }
}

int32_t PaceOf(const OrderTypeRecord& order)
{
    const int32_t pace = order.pace;
    return pace >= 1 && pace <= 4 ? pace : 2;
}

bool InOperationLaterBattle()
{
    return gOperation && gOperation->currentTurn >= 2;
}

} // namespace

bool IsOpenTerrain(int32_t t)
{
    return (t >= 0 && t <= 8) || (t >= 10 && t <= 12) || (t >= 19 && t <= 25) || (t >= 27 && t <= 36) ||
           (t >= 38 && t <= 40);
}

const OrderTypeRecord& InfantryUnit::CurrentOrder() const
{
    const int32_t index = static_cast<int32_t>(orderType);
    return gOrderTypeTable.Row(index >= 0 && index < gOrderTypeTable.Count() ? index : kFallbackOrderType);
}

bool InfantryUnit::IsImmobileGun() const
{
    return static_cast<int32_t>(Type().sizeClass) >= kImmobileGunClass;
}

bool InfantryUnit::IsMovableGun()
{
    return GetSpeedClass() == 1 && !IsImmobileGun();
}

int32_t InfantryUnit::GetBoardingOrderType()
{
    return GetSpeedClass() < 2 ? 4 : 8;
}

bool InfantryUnit::CanMoveNow()
{
    if (gBattle && gBattle->inSetup && !InOperationLaterBattle())
        return true;
    if (immobilised)
        return false;
    if (!IsImmobileGun())
        return true;
    return IsPassenger(false);
}

int32_t InfantryUnit::GetPlanningClass()
{
    // A crew pushing an unarmed load crosses ground as the slow foot class.
    return IsUnarmed() && GetSpeedClass() > 1 ? 0 : 1;
}

int32_t InfantryUnit::GetSupportRoundKind()
{
    return Type().barrageRoundKind;
}

int32_t InfantryUnit::GetSpeedClass()
{
    if (!CanMoveNow())
        return 0;
    if (captured || freed)
        return 4;
    return static_cast<int32_t>(Type().speedClass);
}

float InfantryUnit::GetMoveSpeed(float* outHeight)
{
    return ComputeMoveSpeed(outHeight);
}

float InfantryUnit::ComputeMoveSpeed(float* outHeight)
{
    if (outHeight)
        *outHeight = heightAboveGround;
    const OrderTypeRecord& order = CurrentOrder();
    const int32_t pace = PaceOf(order);
    const int32_t speedClass = GetSpeedClass();
    float mph = 0.001f;
    if (speedClass == 1) {
        if (!IsImmobileGun()) {
            mph = GunBaseSpeed(static_cast<int32_t>(Type().sizeClass));
            if (order.pace <= 1)
                mph *= 0.2f;
            if (casualties > 0) {
                const int32_t starting = GetStartingMen();
                mph *= starting > 0 ? static_cast<float>(GetRemainingMen()) / static_cast<float>(starting)
                                    : 0.0f;
            }
        }
    } else if (speedClass >= 2 && speedClass <= 4) {
        mph = kFootSpeeds[pace - 1][speedClass - 2];
    }
    if (FatigueLevel() >= static_cast<int32_t>(order.fatigueLimit))
        mph *= 0.5f;
    float s = mph * kMphToMetresPerSecond * kSecondsPerStep;

    const bool lookAhead = moveTestGuard != 0;
    const float h = facing * kRadians;
    const float px = lookAhead ? x + 2.0f * s * std::cos(h) : x;
    const float py = lookAhead ? y + 2.0f * s * std::sin(h) : y;
    gSpeedProbeX = px;
    gSpeedProbeY = py;

    const Battlefield* map = Battlefield::Current();
    const int32_t raw = map ? map->TerrainAt(px, py) : 0;
    const int32_t t = lookAhead ? EffectiveBuildingTerrain(raw) : raw;
    const int32_t ground = CurrentGroundCondition();
    const InfantryTerrainFactor f = InfantryTerrainSpeedFactor(t, speedClass, IsUnarmed(), ground);
    if (f.factor < 0.0f)
        return 0.0f;
    s *= f.factor;

    if (s > 0.0f && lookAhead) {
        float height = heightAboveGround;
        s = BridgeTransitionFactor(s, raw, &height);
        if (outHeight)
            *outHeight = height;
    }
    if (map && !map->TestCellEffect(x, y, nullptr) && map->TestCellEffect(px, py, nullptr))
        return 0.0f;

    if (IsOpenTerrain(raw)) {
        if (ground == 5) {
            s *= 0.5f;
        } else if (ground == 7 || ground == 8) {
            if (!onSkis) {
                s *= ground == 7 ? 0.5f : 0.25f;
            } else {
                s *= std::min(ground == 8 ? 0.4f * f.snowWeight : 0.5f * f.snowWeight + 0.2f, 4.8f);
                if (lookAhead && map) {
                    const float ahead =
                        static_cast<float>(map->GroundHeight(x + 2.0f * std::cos(h), y + 2.0f * std::sin(h)));
                    const float d = ahead - static_cast<float>(map->GroundHeight(x, y));
                    if (d > 0.0f)
                        s *= 1.0f - 1.143f * std::min(d, 0.7f);
                    else if (d < 0.0f)
                        s *= 1.0f - std::max(d, -2.0f);
                }
            }
        }
    } else if ((ground == 7 || ground == 8) && onSkis) {
        s *= 0.5f;
    }

    if (gCheckUnitAhead && s != 0.0f && gBattle) {
        const float reach = s * 1.5f * 40.0f;
        // The unit itself is no obstacle: at a walking pace the point ahead lies within the
        // reach of its own.
        if (gBattle->FindUnitAtPoint(x + reach * std::cos(h), y + reach * std::sin(h), 0, this)) {
            s = 0.0f;
            while (waypointCount > 0 && gBattle->FindUnitAtPoint(waypoints[0].x, waypoints[0].y, 0, this)) {
                for (int32_t i = 0; i + 1 < waypointCount; ++i)
                    waypoints[i] = waypoints[i + 1];
                --waypointCount;
            }
        }
    }
    return s;
}

void InfantryUnit::SetFatigue(float points)
{
    threat = std::clamp(points, 0.0f, 300.0f);
    const int32_t level = threat < 10.0f    ? 0
                          : threat < 60.0f  ? 1
                          : threat < 100.0f ? 2
                          : threat < 200.0f ? 3
                                            : 4;
    smallField = (smallField & ~7u) | static_cast<uint32_t>(level);
}

void InfantryUnit::UpdateFatigue()
{
    const int32_t oldLevel = FatigueLevel();
    const OrderTypeRecord& order = CurrentOrder();
    const float level = static_cast<float>(GetLevelFor(0)) * 0.5f;
    const int32_t exertion = order.exertion;
    float r = 0.0005f;
    switch (exertion) {
    case -1:
        r = (level + 10.0f) * -0.0012f;
        break;
    case 0:
        r = 0.0005f;
        break;
    case 1:
        r = (10.0f - level) * 0.00015f + 0.003f;
        break;
    case 2:
        r = (10.0f - level) * 0.00075f + 0.015f;
        break;
    case 3:
        r = ((10.0f - level) * 0.00075f + 0.015f) * 1.9f;
        break;
    default:
        break;
    }
    if (exertion == -1 && gBattle)
        r *= gBattle->sideRestFactor[SideNumberOf(side)] * 0.667f + 0.333f;
    if (exertion >= 1) {
        if (gGameContext && gGameContext->HumanPlayers() == 1 && !IsLocalPlayers())
            r *= 0.5f;
        const int32_t speedClass = GetSpeedClass();
        if (speedClass == 3)
            r *= 2.5f;
        else if (speedClass == 4) {
            if (exertion > 1 && (Type().flags & kTiresFasterFlag))
                r *= 2.0f;
        } else {
            r *= 5.5f;
        }
        const Battlefield* map = gBattle ? gBattle->GetBattlefield() : nullptr;
        if (map && gBattle->stepClock % 40 == 0) {
            const float h = facing * kRadians;
            const float ahead =
                static_cast<float>(map->GroundHeight(x + 0.5f * std::cos(h), y + 0.5f * std::sin(h)));
            const float rise = (ahead - GetElevation()) / 0.5f;
            if (rise > 0.0f)
                r *= rise * 6.0f * 40.0f + 1.0f;
        }
    }
    if (r != 0.0f) {
        const float f = fitness == 0 ? 0.333f : fitness == 1 ? 0.667f : 1.0f;
        r = r > 0.0f ? r / f : r * (f + 1.0f) * 0.5f;
        if (gBattle && r > 0.0f && IsOpenTerrain(GetTerrainType())) {
            const int32_t ground = gBattle->GroundCondition();
            if (ground == 5 || ((ground == 7 || ground == 8) && !onSkis))
                r *= ground == 8 ? 3.5f : 2.0f;
        }
        if (r < 0.0f && gBattle) {
            if (gBattle->Environment() == 1)
                r *= 0.85f;
            else if (gBattle->Environment() == 0)
                r *= 0.6f;
        }
        if (r < 0.0f && r > -0.006f)
            r = -0.006f;
    }
    SetFatigue(std::min(threat + r, 300.0f));
    if (FatigueLevel() != oldLevel)
        gUnitPanelRedraw = true;
}

void InfantryUnit::AdvanceMotion(int32_t step, int32_t now, int32_t steps)
{
    Unit::AdvanceMotion(step, now, steps);
    if (steps > 0)
        DriftFigures(steps);
}

void InfantryUnit::DriftFigures(int32_t steps)
{
    if (speed == 0.0f)
        return;
    const float n = static_cast<float>(steps);
    const float m = std::min(40.0f * speed * 2.236f * 0.125f * (n * 0.0045f), 0.06f);
    // The drift only shows: it draws from the presentation stream, so how many frames a replay
    // took leaves the battle's generator as the computed minute left it.
    for (int k = 0; k < kFigures; ++k) {
        for (int a = 0; a < 2; ++a) {
            const float push = (gPresentationRandom.Float(2.0f) - 1.0f) - figureOffset[k][a] * 1.6667f;
            figureDrift[k][a] =
                std::clamp(figureDrift[k][a] + push * (n * 0.1f) * 0.0045f, -0.0045f, 0.0045f);
        }
        float dx = n * figureDrift[k][0];
        float dy = n * figureDrift[k][1];
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length > m && length > 0.0f) {
            dx *= m / length;
            dy *= m / length;
        }
        figureOffset[k][0] = std::clamp(figureOffset[k][0] + dx, -0.6f, 0.6f);
        figureOffset[k][1] = std::clamp(figureOffset[k][1] + dy, -0.6f, 0.6f);
    }
}

void InfantryUnit::EnterBattle()
{
    if (active)
        return;
    active = 1;
    timeStamp += 100000;
    gUnitPanelRedraw = true;
    pendingChange = 1;
    if (parentVehicle) {
        float angle = facing;
        if (waypointCount >= 2 || (waypointCount == 1 && waypoints[0].orderType != kHaltOrderType))
            angle = HeadingDegrees(waypoints[0].x - parentVehicle->x, waypoints[0].y - parentVehicle->y);
        const VehicleTypeRecord* type = parentVehicle->VehicleType();
        const float distance = type && type->vehicleClass == 6 ? 3.5f : 3.0f;
        x = parentVehicle->x + distance * std::cos(angle * kRadians);
        y = parentVehicle->y + distance * std::sin(angle * kRadians);
        const Battlefield* map = Battlefield::Current();
        if (!map || x < 0.0f || y < 0.0f || x >= map->WidthMetres() || y >= map->HeightMetres()) {
            x = parentVehicle->x;
            y = parentVehicle->y;
        }
    }
    if (!gBattle)
        return;
    ObjectList& units = gBattle->UnitList();
    const float here = GetElevation();
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (other == this || other->kind != kInfantry || other->side == side || !other->active)
            continue;
        const float dx = other->x - x;
        const float dy = other->y - y;
        const float dz = other->GetElevation() - here;
        if (dx * dx + dy * dy + dz * dz <= 100.0f * 100.0f && other->CanSeeUnit(this, nullptr))
            other->reactionCountdown = 800;
    }
}

// An infantry unit leaving the battle, its reset for each turn, its resupply between the battles
// of an operation, the ammunition it reports for its side, and the small overrides that go with
// them.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "framework/Random.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryTallies.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

namespace {

// By the side's supply level 0 (plenty) to 5 (scarce): the share of explosives that comes back,
// and the chance of another antitank weapon or assault item.
constexpr float kExplosivesFactor[6] = {0.95f, 0.8f, 0.65f, 0.45f, 0.2f, 0.05f};
constexpr float kItemChance[6] = {0.95f, 0.75f, 0.5f, 0.3f, 0.1f, 0.02f};
constexpr int32_t kMostAntitank = 4;
constexpr int32_t kMostAssault = 3;
// A share of the ammunition is counted against at most this basic load.
constexpr int32_t kMostCountedLoad = 50;
// The option value with which a unit that leaves the fight runs its morale update once more.
constexpr int32_t kMoraleAfterLossOption = 3;

bool IsClimbing(float heightLevel)
{
    return heightLevel > 0.0f && heightLevel < 1.0f;
}

int32_t SupplyLevelOf(const Unit& unit)
{
    if (!gOperation)
        return 0;
    const int32_t level = gOperation->supplyLevel[unit.side];
    return level >= 0 && level <= 5 ? level : 0;
}

} // namespace

bool InfantryUnit::IsWaitingOffMap()
{
    return !active && !weaponKnockedOut && !parentVehicle && CountFigureItemsSeen() == 0;
}

void InfantryUnit::RefillAmmunition()
{
    Unit::RefillAmmunition();
    const int32_t level = SupplyLevelOf(*this);

    const int32_t n = RollExplosives();
    if (n > 0) {
        const float r = RandomInt(2) == 0 ? RandomFloat(0.5f) + 0.5f : RandomFloat(1.0f) + 1.0f;
        const auto refilled = static_cast<int32_t>(static_cast<float>(n) * r * kExplosivesFactor[level]);
        explosiveCount =
            static_cast<uint8_t>(std::clamp<int32_t>(std::max<int32_t>(explosiveCount, refilled), 0, 255));
    }

    // A new roll only says whether more weapons could be had; the men keep what they hold.
    const uint8_t held = antitankCount;
    const uint32_t heldWeapon = antitankWeapon;
    RollAntitankWeapons();
    const bool more = antitankCount > held;
    const uint32_t newWeapon = antitankWeapon;
    antitankCount = held;
    antitankWeapon = heldWeapon;
    if (more && RandomUnit() < kItemChance[level]) {
        antitankCount = static_cast<uint8_t>(std::min<int32_t>(held + 1, kMostAntitank));
        if (held == 0)
            antitankWeapon = newWeapon;
    }

    if (IsAssaultCapable() && RandomUnit() < kItemChance[level])
        assaultLevel = static_cast<uint8_t>(std::min<int32_t>(assaultLevel + 1, kMostAssault));
}

void InfantryUnit::ResetState()
{
    Unit::ResetState();
    spotterMarkX = 0.0f;
    spotterMarkY = 0.0f;
    for (float& value : turnStartBarrage)
        value = kNoBarrage;
    turnStartBarrageFlags[0] = 0;
    fireState = 0;
    fireTarget = nullptr;
    casualtyMark = 0;
    orderType = 1;
    if (GetRemainingMen() > 1)
        immobilised = 0;
    aimHold = 0.0f;
    UpdateFatigue();
    gUnitPanelRedraw = false;
}

bool InfantryUnit::AddAmmunitionValue(int32_t* weighted, int32_t* value)
{
    if (!active || IsCaptured())
        return false;
    const auto v = static_cast<int32_t>(GetValue(0, 0));
    if (parentVehicle) {
        if (value)
            *value += v;
        return false;
    }
    const int32_t load = std::min(GetBasicLoad(nullptr), kMostCountedLoad);
    float f = 1.0f;
    if (load >= 1) {
        int32_t sum = 0;
        for (int i = 0; i < 6; ++i)
            sum += ammunition[i];
        f = static_cast<float>(sum) / static_cast<float>(load);
    }
    // Men cut off from their headquarters count on less of what they carry.
    if (linkedUnit && !linkedUnit->active)
        f = std::max(f - 0.25f, 0.0f);
    f = std::min(f, 1.0f);
    if (weighted)
        *weighted += static_cast<int32_t>(static_cast<float>(v) * f);
    if (value)
        *value += v;
    return false;
}

int32_t InfantryUnit::GetBasicLoad(int32_t* load)
{
    const int32_t l = Type().load;
    if (load)
        *load = l;
    if (IsArtillerySpotter())
        return l * 4;
    if (HasFiringWeapon(false, false))
        return l * 2;
    return static_cast<int32_t>(std::lround(static_cast<float>(l) * 1.5f));
}

bool InfantryUnit::HasOrderType2()
{
    constexpr int32_t kCarefulOrder = 2;
    if (IsIdleOrder(true) || orderType == kCarefulOrder)
        return true;
    const bool moving = speed != 0.0f || IsClimbing(heightAboveGround);
    return moving && waypointCount > 0 && waypoints[0].orderType == kCarefulOrder;
}

bool InfantryUnit::IsPresent()
{
    return Unit::IsPresent() || (HasFiringWeapon(true, false) && !weaponKnockedOut);
}

void InfantryUnit::ClearWaypoints()
{
    Unit::ClearWaypoints();
    boardingVehicle = nullptr;
}

void InfantryUnit::UpdateWhileAbsent()
{
    FollowCrewedVehicle();
}

void InfantryUnit::FollowCrewedVehicle()
{
    if (parentVehicle && (parentVehicle->speed != 0.0f || IsClimbing(parentVehicle->heightAboveGround))) {
        x = parentVehicle->x;
        y = parentVehicle->y;
    }
}

void InfantryUnit::Deactivate()
{
    if (!active)
        return;
    if (spottedLevel == 2 && !IsActive())
        spottedLevel = 0;
    if (!removed)
        captured = 0;
    speed = 0.0f;
    turnSpeed = 0.0f;
    heightAboveGround = heightAboveGround > 0.5f ? 1.0f : 0.0f;
    if (carrier) {
        // The carrier drops the rider through its own routine, so that it too shows the change.
        if (auto* vehicle = dynamic_cast<VehicleUnit*>(carrier)) {
            vehicle->RemovePassenger(this);
        } else {
            for (Unit*& passenger : carrier->passengers)
                if (passenger == this)
                    passenger = nullptr;
        }
        carrier = nullptr;
    }

    if (gFiringUnit) {
        const bool firing = HasFiringWeapon(false, false);
        const bool anyWeapon = firing || HasFiringWeapon(true, false);
        InfantryTally::AddMen(gFiringUnit->hitTally, GetRemainingMen());
        if (!weaponKnockedOut && anyWeapon)
            InfantryTally::AddWeapon(gFiringUnit->hitTally, firing);
        if (spottedLevel > 2) {
            if (!weaponKnockedOut && anyWeapon)
                InfantryTally::AddWeapon(gFiringUnit->killTally, firing);
            if (spottedLevel > 4 && IsActive())
                InfantryTally::AddMen(gFiringUnit->killTally, GetRemainingMen());
        }
    }

    Unit::Deactivate();
    if (gBattleShell && gBattleShell->BattleOption() == kMoraleAfterLossOption && IsActive()) {
        orderType = 0;
        hide = 1;
        word = 0;
        UpdateSpottedLevel(true, true);
    }
    DropBlockedWaypoints();
    if (IsHeadquarters(nullptr) && gBattle)
        gBattle->UpdateAllUnits();
}

void InfantryUnit::UpdateGroundTilt(bool apply)
{
    if (!apply || !IsPassenger(false) || !carrier)
        return;
    const bool rear = FacesRearWhenCarried();
    if (rear && gRenderer)
        gRenderer->RotateZ(180.0f);
    carrier->UpdateGroundTilt(true);
    if (rear && gRenderer)
        gRenderer->RotateZ(180.0f);
}

void InfantryUnit::TakePassengerCasualties(float chance)
{
    const int32_t men = GetRemainingMen();
    if (men <= 0)
        return;
    if (InflictCasualties(men, chance, true, false, false))
        SetStress(stress + (RandomFloat(10.0f) + 10.0f) * static_cast<float>(6 - GetQualityLevel()), false);
}

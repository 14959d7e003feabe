// The vehicle's answers to the smaller questions of its state: command, optics, presence,
// movement, what its crew observes, how its spotted status settles, how its crew's view and
// motion bend what it sees and hears, and how exposed its roof is.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/GameContext.h"
#include "unitkinds/VehicleUnit.h"
#include "units/CycleRules.h"
#include "units/GameDataTables.h"

namespace {

constexpr int32_t kTowedClass = 5;
// Beyond this the buttoned-up crew cannot make out infantry close to it outside its front.
constexpr float kCloseInfantry = 15.0f;

int32_t RuleLevel()
{
    return gGameContext ? gGameContext->FogOfWar() : 0;
}

// How thick a roof must be to shrug off each attack from above (mm); 0 where roof armour makes no
// difference (a strafing run does not aim at the roof).
float RoofReference(int32_t kind)
{
    switch (kind) {
    case 17:
        return 62.0f;
    case 15:
        return 41.0f;
    case 16:
        return 17.0f;
    case 14:
        return 39.0f;
    case 13:
        return 26.0f;
    case 12:
        return 16.0f;
    case 11:
        return 23.0f;
    case 10:
        return 21.0f;
    case 9:
        return 8.5f;
    case 1:
        return 1.0f;
    case 2:
        return 0.0f;
    default:
        return 20.0f;
    }
}

} // namespace

int32_t VehicleUnit::GetOpticsClass()
{
    return static_cast<int32_t>(Type().auxCode);
}

bool VehicleUnit::CanCommand()
{
    return IsHeadquarters(nullptr) && !cannotCommand;
}

bool VehicleUnit::HasOptics()
{
    return IsArmored(0, 0) || HasFiringWeapon(true, false);
}

float VehicleUnit::RollValueAtPosition(int32_t attackKind)
{
    float v = Unit::RollValueAtPosition(attackKind);
    const VehicleTypeRecord& record = Type();
    const float t = static_cast<float>(std::min(record.roofTurret, record.roofHull));
    const float f = RoofReference(attackKind);
    if (f != 0.0f) {
        const float h = 0.5f * f;
        if (t > h)
            v *= 0.1f;
        else if (t > 0.2f * f)
            v *= 0.1f + 0.9f * (h - t) / (h - 0.2f * f);
    }
    if (!active)
        v *= smoking ? 0.0f : 0.4f;
    if (record.vehicleClass != kPillboxClass)
        v *= 2.0f;
    return v;
}

bool VehicleUnit::IsPresent()
{
    if (Unit::IsPresent())
        return true;
    return !smoking && !abandoned && Type().vehicleClass != kPillboxClass && IsArmored(0, 0);
}

bool VehicleUnit::IsMobile()
{
    return Type().vehicleClass != kTowedClass;
}

bool VehicleUnit::CanObserve(Unit* other)
{
    if (!HasOptics())
        return false;
    if (!buttonedUp || Type().vehicleClass == kPillboxClass)
        return true;
    return other != nullptr && other == target;
}

int32_t VehicleUnit::GetUnreportedCasualties()
{
    // A vehicle marked by an identity flag would report none; no vehicle field holds that flag,
    // so every vehicle reports its losses.
    return std::max(casualties - recordedCasualties, 0);
}

bool VehicleUnit::IsHeadquarters(int32_t* level)
{
    if (commandVehicle && level)
        *level = 1;
    return commandVehicle != 0;
}

void VehicleUnit::UpdateSpottedLevel(bool reset, bool evenWhenAbsent)
{
    const int32_t before = spottedLevel;
    const uint8_t lostBefore = contactLost;
    const uint8_t refoundBefore = refound;
    Unit::UpdateSpottedLevel(reset, evenWhenAbsent);

    const VehicleTypeRecord& record = Type();
    const int32_t s = spottedLevel;
    // Riders are seen as well as the vehicle is (a protected load only up to a sighting).
    if (s > 3 || !record.passengerMorale) {
        const int32_t level = record.passengerMorale ? std::min(s, 2) : s;
        for (Unit* rider : passengers) {
            if (!rider || !(rider->spottedLevel < level || rider->contactLost))
                continue;
            rider->spottedLevel = level;
            rider->contactLost = rider->refound = 0;
            rider->pendingChange = 1;
            rider->positionErrorX = positionErrorX;
            rider->positionErrorY = positionErrorY;
        }
    }
    if (record.vehicleClass == kPillboxClass && s >= 1 && s <= 4) {
        // A pillbox once made out is known for what it is.
        spottedLevel = 5;
        gUnitChanged = 1;
    } else if (record.vehicleClass == kTowedClass && s == 2) {
        spottedLevel = RuleLevel() < 2 ? 5 : 3;
        gUnitChanged = 1;
    }
    if (spottedLevel != before || contactLost != lostBefore || refound != refoundBefore) {
        PostEngineSound(speed != 0.0f || turnSpeed != 0.0f ? 1 : 0);
        gUnitChanged = 1;
    }
}

void VehicleUnit::ApplyFireModifiers(Unit* observed, float* sight, float* hearing)
{
    Unit::ApplyFireModifiers(observed, sight, hearing);
    if (!observed)
        return;
    const VehicleTypeRecord& record = Type();
    const bool pillbox = record.vehicleClass == kPillboxClass;
    const float b = RelativeBearingToUnit(observed, true, true);
    const bool observable = CanObserve(observed);

    // The sign of a pillbox's arc only picks the face its hit rules take for reference; the
    // arc's width is its size.
    if (pillbox && b > static_cast<float>(std::abs(record.arcHalfWidth))) {
        *sight = 0.0f;
        *hearing *= 0.2f;
    } else if (!buttonedUp || pillbox || observable) {
        if (pillbox || observable) {
            if (observed->kind == kVehicle) {
                // The screen would also need the target's count of times it has shown itself to
                // be nothing; no unit field keeps such a count, so it is taken as nothing.
                const bool screened = observed->hiddenHull && observed->TerrainPropertyAt(1);
                if (!screened)
                    *sight *= 6.0f;
            } else if (observed->kind == kFortification || observed->kind == kAircraft) {
                *sight *= 6.0f;
            } else if (observed->kind == kInfantry && !observed->TerrainPropertyAt(0)) {
                *sight *= observed->IsIdleOrder(0) ? 1.5f : 3.0f;
            }
        } else if (observed != target) {
            if (b >= 135.0f)
                *sight *= 0.25f;
            else if (b >= 70.0f)
                *sight *= 0.5f;
        }
        *hearing *= 0.9f;
    } else if (observed != target) {
        // A closed crew sees through its vision slits: less the further off the turret's line.
        const bool poorTarget = observed->spottedLevel < 2 || !observed->IsActive();
        const bool infantry = observed->kind == kInfantry;
        float m = 1.0f;
        if (poorTarget && infantry)
            m = b >= 135.0f ? 0.05f : b >= 90.0f ? 0.1f : b >= 60.0f ? 0.3f : b >= 30.0f ? 0.5f : 0.8f;
        else if (poorTarget)
            m = b >= 135.0f ? 0.08f : b >= 90.0f ? 0.4f : b >= 45.0f ? 0.6f : 0.8f;
        else
            m = b >= 135.0f ? 0.1f : b >= 90.0f ? 0.4f : b >= 60.0f ? 0.7f : 1.0f;
        m = record.visionDevice ? m * 0.65f + 0.35f : m * 0.9f;
        *sight *= m;
        *hearing *= 0.2f;
    }

    if (waypointCount > 0)
        *hearing *= gOrderTypeTable.Row(waypoints[0].orderType).fireFactorA;

    if (speed != 0.0f) {
        // The crew sees less the nearer the vehicle runs to what it can make here (a full crew
        // keeps more of its watch than a lone driver). Running well over that, as when it brakes
        // into soft ground or is pulled up short where it can make nothing, it sees nothing.
        const float top = GetMoveSpeed(nullptr);
        const int32_t left = GetRemainingMen();
        const float crew = left <= 1 ? 0.9f : left == 2 ? 0.8f : left == 3 ? 0.7f : 0.6f;
        const float f = std::fabs(speed) * crew;
        *sight = f < top ? *sight * (1.0f - f / top) : 0.0f;
    }

    if (buttonedUp && observed->kind == kInfantry && observed->target != this && b >= 30.0f) {
        const float dx = observed->x - x;
        const float dy = observed->y - y;
        const float dz = observed->GetElevation() - GetElevation();
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= kCloseInfantry)
            *sight = *hearing = 0.0f;
    }
}

void VehicleUnit::MakeCommandVehicle(bool rollLinks)
{
    commandVehicle = 1;
    // The second and fourth ratings are not a vehicle's to give; the first (which also sets the
    // command radius) and the third are drawn from the crew's quality, in that order.
    uint8_t ratings = 0;
    if (rollLinks) {
        const auto first = static_cast<uint8_t>(RollSmallCount(quality, 0) & 3);
        const auto third = static_cast<uint8_t>(RollSmallCount(quality, 0) & 3);
        ratings = static_cast<uint8_t>(first | (third << 4));
    }
    leadership = ratings;
}

void VehicleUnit::SetWeaponMode()
{
    int32_t weapon = kNoWeapon;
    int32_t weaponKind = 0;
    // The vehicle's own gun, not the one the computing machine's player believes it carries.
    GetWeapon(&weapon, &weaponKind, 0);
    if (weaponKind == 2 || weaponKind == 3 || weaponKind == 6)
        SetActionMode(3);
}

void VehicleUnit::ApplyHitReport(BattleEvent* event)
{
    if (!event)
        return;
    for (int i = 0; i < 4; ++i)
        hitReportValues[i] = event->actionValues[i];
    hitReportValues[4] = 0;
    for (int i = 0; i < 7; ++i)
        hitReportFlags[i] = event->actionFlags[i];
    lastHitReportStep = event->dueStep;
}

/*
 * Builds the event that shows a shot in flight and the crew's call before it, and answers small
 * questions about vehicle types. The shot event starts with the unit's position and its target or
 * area point, and gets its look from the shot kind, weapon and attack value. It is filled as if
 * the shot went as aimed; the landing code later corrects its end point, visibility and flight
 * length.
 */
#include <algorithm>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

uint16_t ProjectileModelCode(int32_t shotKind, int32_t weapon, float attackValue, SideByte sideByte)
{
    const uint16_t flags = gWeaponTable.Row(weapon).flags;
    switch (shotKind) {
    case 0: {
        // Heavier bursts draw as thicker tracer streams.
        const float a = std::min(attackValue, 300.0f);
        const auto c = static_cast<int32_t>(-9.437e-5f * a * a + 0.06759f * a + 2.0f);
        return static_cast<uint16_t>(std::clamp(c, 2, 14) + 20);
    }
    case 1:
        return (flags & 4) != 0 ? 5 : 4;
    case 3:
        return 8;
    case 4:
        return 9;
    case 5:
        return 10;
    case 6:
        return 18;
    case 7:
        return 21;
    case 8:
        switch (weapon) {
        case 194:
        case 195:
            return 14;
        case 196:
        case 197:
            return 13;
        case 198:
            return 16;
        case 199:
            return 15;
        case 201:
            return 0;
        default:
            return sideByte.IsAxis() ? 12 : 11;
        }
    case 9:
        return weapon == 200 ? 17 : 5;
    default:
        return (flags & 1) != 0 ? 4 : 1;
    }
}

// Returns null when there is no battle, so callers must allow for a shot without an event.
BattleEvent* Unit::CreateProjectileEvent(int32_t shotKind, int32_t weapon, int32_t flightSteps,
                                         int32_t extraDelay, float distance)
{
    if (!gBattle)
        return nullptr;
    BattleEvent* event = gBattle->AddEvent(extraDelay);
    event->kind = BattleEvent::EventShot;
    event->x = x;
    event->y = y;
    event->height = GetElevation();
    event->shooter = this;
    event->targetUnit = target;
    if (!target)
        GetTargetPosition(&event->endX, &event->endY, &event->endHeight);
    event->spread = shotKind == 0 || shotKind == 9 ? 0.02f : 0.0f;
    if (shotKind == 6)
        event->arc = kind == kVehicle && !shotThisPhase ? 2.3f : 1.1f;
    else
        event->arc = kind == kVehicle ? 2.25f : 1.0f;
    // These longer counts belong to the event alone; the caller's own flight steps stay as they
    // were.
    if (shotKind == 3)
        event->flightSteps = flightSteps * 2;
    else if (shotKind == 0)
        event->flightSteps = static_cast<int32_t>(static_cast<float>(flightSteps) * 2.9f);
    else
        event->flightSteps = flightSteps;
    float attack = 0.0f;
    // Worked out for kind 0 only, as ProjectileModelCode uses the attack value for no other kind.
    if (shotKind == 0) {
        int32_t attackClass = 0;
        attack = GetAttackValue(distance, &attackClass, true, true);
    }
    event->modelCode = ProjectileModelCode(shotKind, weapon, attack, side);
    event->shotClass = shotKind == 6 ? 0 : (shotKind == 9 ? 2 : 1);
    event->flagB = 0;
    event->alwaysVisible = IsActiveOrSpotter() ? 1 : 0;
    return event;
}

void Unit::CallOutTarget()
{
    if (!target)
        return;
    if (!(kind == kInfantry || (kind == kVehicle && !crewOut)))
        return;
    // Code 5 remains for targets that are neither vehicle nor infantry, and for vehicles of class
    // 6.
    int32_t code = 5;
    if (target->kind == kVehicle) {
        const VehicleTypeRecord* type = target->VehicleType();
        if (!type || type->vehicleClass != 6)
            code = target->IsArmored(true, false) ? 8 : 9;
    } else if (target->kind == kInfantry) {
        code = target->HasFiringWeapon(false, false) ? 6 : 7;
    }
    BattleEvent* event = RollVoiceSound(code, 15, 0.0f, 1.5f);
    // Heard two seconds before the shot.
    if (event)
        event->dueStep = static_cast<int16_t>(std::max(event->dueStep - 80, 1));
}

// Null for a unit that is no vehicle, so the result has to be tested before use.
const VehicleTypeRecord* Unit::VehicleType() const
{
    return kind == kVehicle ? gVehicleTypeTable.Find(typeIndex) : nullptr;
}

bool Unit::IsSoftClass() const
{
    const VehicleTypeRecord* type = VehicleType();
    return type && type->vehicleClass == 5;
}

int32_t Unit::GetCrewOnDuty() const
{
    const VehicleTypeRecord* type = VehicleType();
    if (!type)
        return 0;
    int32_t duty = 3;
    if (type->flags & 16)
        duty = 1;
    else if (type->flags & 32)
        duty = 2;
    // One man is taken off besides the casualties: a crew of 4 with 1 lost leaves at most 2 on
    // duty. The inner floor of 0 keeps the upper bound from falling below the lower one.
    return std::clamp(duty, 0, std::max(type->crew - casualties - 1, 0));
}

/*
 * Adapts three unit operations to vehicles: infantry riders follow a repositioned hull, riders
 * plan their movement after their carrier has planned its own, and a mobile, armed vehicle reports
 * a support role.
 */
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

void VehicleUnit::SetPosition(float newX, float newY)
{
    Unit::SetPosition(newX, newY);
    for (Unit* carried : passengers) {
        if (carried)
            if (auto* infantry = dynamic_cast<InfantryUnit*>(carried))
                infantry->FollowCarrier(false);
    }
}

int32_t VehicleUnit::PlanMovement(bool wideSearch, bool noBar)
{
    const int32_t moved = Unit::PlanMovement(wideSearch, noBar);
    if (passengers[0] || passengers[1]) {
        for (Unit* carried : passengers) {
            if (carried)
                carried->PlanMovement(true, true);
        }
        replanWord = 1;
    }
    return moved;
}

int32_t VehicleUnit::GetSupportRole()
{
    // Pillboxes and emplaced guns stay out of the support roles.
    if (GetTypeRecord(0).vehicleClass == 6 || !CanMoveNow())
        return 0;
    // The conditional binds last, so either weapon test alone is enough for role 4.
    return HasWeapon(0) || HasUsableGun(false) ? 4 : 0;
}
